#pragma once

#include "Settings/FeedbackDraft.h"

#include <QString>

namespace Quillo {

// A feedback draft as the test sets it, recording what the windows did to it.
class FakeFeedbackDraft final : public FeedbackDraft
{
public:
    bool isSubmitting() const override { return submitting; }
    bool hasContent() const override { return content; }
    void setAccountEmail(const QString &email) override { sender = email; }
    void clearAccount() override
    {
        sender.clear();
        content = false;
        ++clears;
    }
    void reset() override
    {
        content = false;
        ++resets;
    }

    bool submitting = false;
    bool content = false;
    QString sender;
    int clears = 0;
    int resets = 0;
};

} // namespace Quillo
