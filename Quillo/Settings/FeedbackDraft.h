#pragma once

#include <QString>

namespace Quillo {

// The feedback form's draft, as the windows around it see it: whether it is being sent, whether
// closing or quitting would lose anything, and the sender that follows the signed-in account.
class FeedbackDraft
{
public:
    virtual ~FeedbackDraft() = default;

    virtual bool isSubmitting() const = 0;
    virtual bool hasContent() const = 0;
    virtual void setAccountEmail(const QString &email) = 0;
    // Forgets the sender and the draft.
    virtual void clearAccount() = 0;
    // Forgets the draft.
    virtual void reset() = 0;
};

} // namespace Quillo
