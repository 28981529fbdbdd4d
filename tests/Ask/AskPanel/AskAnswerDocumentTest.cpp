#include "Ask/AskPanel/AskAnswerDocument.h"

#include "Ask/SafeMarkdownDocument.h"
#include "Fakes/EventLoop.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

TEST(AskAnswerDocumentTest, OnlyTheAnswerLastAskedForIsDeliveredAndItIsBuiltOnce)
{
    AskAnswerDocument answer;
    int deliveries = 0;
    QObject::connect(&answer, &AskAnswerDocument::ready, [&deliveries] { ++deliveries; });

    // An answer that takes a while to read, replaced before it is read.
    answer.request(u">"_s.repeated(16384) + u"a*"_s.repeated(8192));
    answer.request(u"# Newer\n\nanswer"_s);
    EXPECT_FALSE(answer.document());
    ASSERT_TRUE(processEventsUntil([&] { return answer.document() != nullptr; }));
    EXPECT_EQ(answer.document()->plainText(), u"Newer\n\nanswer"_s);

    // Asked again for the same answer: the same document, nothing built again.
    const SafeMarkdownDocument *built = answer.document();
    answer.request(u"# Newer\n\nanswer"_s);
    processPendingEvents();
    EXPECT_EQ(answer.document(), built);
    EXPECT_EQ(deliveries, 1);
}

TEST(AskAnswerDocumentTest, ABuildOutlivingItsOwnerIsDropped)
{
    auto answer = std::make_unique<AskAnswerDocument>();
    int deliveries = 0;
    QObject::connect(answer.get(), &AskAnswerDocument::ready, [&deliveries] { ++deliveries; });
    answer->request(u"- "_s.repeated(8192) + u"a*"_s.repeated(8192));
    answer.reset();
    // The thread may still be reading; what it gives back reaches nobody.
    processPendingEvents();
    EXPECT_EQ(deliveries, 0);
}

} // namespace
