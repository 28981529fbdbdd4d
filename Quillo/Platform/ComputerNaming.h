#pragma once

#include <QString>

namespace Quillo {

// The name the user gave this computer, as the system shows it.
class ComputerNaming
{
public:
    virtual ~ComputerNaming() = default;

    // May be empty or padded with white space.
    virtual QString computerName() = 0;
};

} // namespace Quillo
