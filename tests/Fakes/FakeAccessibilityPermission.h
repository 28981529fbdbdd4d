#pragma once

#include "Platform/AccessibilityPermission.h"
#include "Support/SharedCompletion.h"

#include <memory>
#include <optional>

namespace Quillo {

// Accessibility as a plain value, answered from the start unless a test holds the first answer
// back (holdFirstAnswer) and gives it later (giveFirstAnswer). A request counts, and grants only
// when told to.
class FakeAccessibilityPermission final : public AccessibilityPermission
{
public:
    FakeAccessibilityPermission() { answered->complete(true); }

    bool isGranted() const override { return granted; }
    QCoro::Task<> firstAnswer() override
    {
        const auto waited = answered;
        co_await waited->wait({});
    }
    void request() override
    {
        ++requests;
        if (requestGrants)
            granted = true;
    }
    // The desktop's answer comes at once: `desktopAnswer`, when the test has set one.
    void readAgain() override
    {
        ++readings;
        if (desktopAnswer)
            granted = *desktopAnswer;
    }

    // Not granted before giveFirstAnswer(), and firstAnswer() waits for that call.
    void holdFirstAnswer()
    {
        granted = false;
        answered = std::make_shared<SharedCompletion<bool>>();
    }
    void giveFirstAnswer(bool grant)
    {
        granted = grant;
        answered->complete(true);
    }

    bool granted = false;
    bool requestGrants = false;
    int requests = 0;
    std::optional<bool> desktopAnswer;
    int readings = 0;

private:
    std::shared_ptr<SharedCompletion<bool>> answered = std::make_shared<SharedCompletion<bool>>();
};

} // namespace Quillo
