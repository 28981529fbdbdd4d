#include "Backend/PocketBaseAccountReplies.h"
#include "FuzzInput.h"

using namespace Quillo;
using namespace Qt::StringLiterals;

// Every successful reply of the account routes, read as the account client reads it. Authorize
// URLs are checked against the sign-in website the seed corpus names.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QUrl authWebOrigin(u"https://quillo.example"_s);
    const QByteArray bytes = Fuzz::bytes(data, size);
    (void)PocketBaseAccountReplies::readTransaction(bytes, authWebOrigin);
    (void)PocketBaseAccountReplies::readExchange(bytes);
    (void)PocketBaseAccountReplies::readRefresh(bytes);
    (void)PocketBaseAccountReplies::readDeletionChallenge(bytes);
    (void)PocketBaseAccountReplies::readDeletion(bytes);
    return 0;
}
