#include "Ask/AskPanel/AskAnswerDocument.h"

#include "Ask/SafeMarkdownDocument.h"
#include "Support/DetachedWork.h"

#include <atomic>

namespace Quillo {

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
              using Document = std::shared_ptr<const SafeMarkdownDocument>;
              std::optional<Document> document = co_await runDetached<Document>(
                  [markdown](const std::atomic<bool> &) -> Document {
                      return std::make_shared<const SafeMarkdownDocument>(markdown);
                  },
                  self.stopToken());
              if (!self || !document)
                  co_return;
              self->built = std::move(*document);
              Q_EMIT self->ready();
          });
}

} // namespace Quillo
