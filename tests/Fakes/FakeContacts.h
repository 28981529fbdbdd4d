#pragma once

#include "Platform/ContactsProviding.h"

#include <QList>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace Quillo {

// An address book of the contacts a test gives it, in its order, with the authorization and
// the answer to the access request the test sets; counts the requests and the contacts handed
// out. Held, its enumeration waits until the test lets it go: a service that answers late.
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
        {
            std::unique_lock lock(gate);
            enumerating = true;
            opened.wait(lock, [this] { return !held; });
        }
        if (!readable)
            return false;
        for (const ContactNameFields &contact : contacts) {
            ++visited;
            if (!visit(contact))
                break;
        }
        return true;
    }

    // Holds the next enumerations; hasBegunEnumerating() tells when one has begun since.
    void hold()
    {
        const std::lock_guard lock(gate);
        held = true;
        enumerating = false;
    }
    void release()
    {
        {
            const std::lock_guard lock(gate);
            held = false;
        }
        opened.notify_all();
    }
    // Whether an enumeration has begun, held or not.
    bool hasBegunEnumerating() const
    {
        const std::lock_guard lock(gate);
        return enumerating;
    }

    ContactsAuthorization status = ContactsAuthorization::authorized;
    std::optional<bool> answer = true;
    bool readable = true;
    QList<ContactNameFields> contacts;
    int requests = 0;
    mutable std::atomic<int> visited = 0;

private:
    mutable std::mutex gate;
    mutable std::condition_variable opened;
    mutable bool enumerating = false;
    bool held = false;
};

} // namespace Quillo
