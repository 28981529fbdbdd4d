#include "Ask/AskPanel/AskAnswerDocument.h"

#include "Ask/SafeMarkdownDocument.h"
#include "Support/DetachedWork.h"

#include <atomic>
#include <optional>
#include <stop_token>
#include <utility>

namespace Quillo {

namespace {

using SharedDocument = std::shared_ptr<const SafeMarkdownDocument>;

// Builds the document of `markdown` on a thread of its own. Not a coroutine itself: the work is
// made outside any co_await expression (see runDetached).
QCoro::Task<std::optional<SharedDocument>> buildOffThread(QString markdown, std::stop_token stop)
{
    return runDetached<SharedDocument>(
        [markdown = std::move(markdown)](const std::atomic<bool> &) -> SharedDocument {
            return std::make_shared<const SafeMarkdownDocument>(markdown);
        },
        std::move(stop));
}

} // namespace

AskAnswerDocument::AskAnswerDocument(QObject *parent) : QObject(parent) { }

AskAnswerDocument::~AskAnswerDocument() = default;

void AskAnswerDocument::request(const QString &markdown)
{
    if (!building.id().isNull() && markdown == requested)
        return;
    requested = markdown;
    built.reset();
    // Replacing the handle stops the build of an earlier answer.
    building
        = TaskHandle::start(this, [markdown](TaskTarget<AskAnswerDocument> self) -> QCoro::Task<> {
              std::optional<SharedDocument> document
                  = co_await buildOffThread(markdown, self.stopToken());
              if (!self || !document)
                  co_return;
              self->built = std::move(*document);
              Q_EMIT self->ready();
          });
}

} // namespace Quillo
