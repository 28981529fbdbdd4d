#pragma once

#include "Platform/ContactsProviding.h"

#include <QList>

#include <atomic>

namespace Quillo {

// An address book of the contacts a test gives it, in its order, with the authorization and
// the answer to the access request the test sets; counts the requests and the contacts handed
// out.
class FakeContacts final : public ContactsProviding
{
public:
    ContactsAuthorization authorization() const override { return status; }

    QCoro::Task<std::optional<bool>> requestAccess() override
    {
        ++requests;
        if (answer && *answer)
            status = ContactsAuthorization::authorized;
        co_return answer;
    }

    bool enumerateContacts(
        const std::function<bool(const ContactNameFields &contact)> &visit) const override
    {
        if (!readable)
            return false;
        for (const ContactNameFields &contact : contacts) {
            ++visited;
            if (!visit(contact))
                break;
        }
        return true;
    }

    ContactsAuthorization status = ContactsAuthorization::authorized;
    std::optional<bool> answer = true;
    bool readable = true;
    QList<ContactNameFields> contacts;
    int requests = 0;
    mutable std::atomic<int> visited = 0;
};

} // namespace Quillo
