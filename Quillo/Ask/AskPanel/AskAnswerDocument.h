#pragma once

#include "Support/TaskHandle.h"

#include <QObject>
#include <QString>

#include <memory>

namespace Quillo {

class SafeMarkdownDocument;

// The safe Markdown document of the answer a view shows, built once per answer on a thread of
// its own, so that the interface never waits for the parser; the view draws it and copies its
// plain text. Only the build of the answer last asked for is delivered: an earlier one is
// dropped, and so is every build once this object is gone.
class AskAnswerDocument final : public QObject
{
    Q_OBJECT

public:
    explicit AskAnswerDocument(QObject *parent = nullptr);
    ~AskAnswerDocument() override;

    // Starts building the document of `markdown`, unless it is the answer already built or
    // being built.
    void request(const QString &markdown);
    // The document of the answer last asked for; none while it is being built.
    const SafeMarkdownDocument *document() const { return built.get(); }

Q_SIGNALS:
    // The document of the answer last asked for is there.
    void ready();

private:
    QString requested;
    std::shared_ptr<const SafeMarkdownDocument> built;
    TaskHandle building;
};

} // namespace Quillo
