#pragma once

namespace Quillo {

// The keys the program types itself.
enum class SyntheticKey { control, shift, v };

// Key events posted to the desktop as if typed on the keyboard; they go to the focused window.
// Main thread only.
class KeyEventPosting
{
public:
    virtual ~KeyEventPosting() = default;

    // Whether the key can be posted on the current keyboard.
    virtual bool canPost(SyntheticKey key) = 0;
    // Posts one press or release of a key that can be posted, and sends it on at once.
    virtual void post(SyntheticKey key, bool down) = 0;
};

} // namespace Quillo
