#include "Vocabulary/PersonalVocabularyImportFile.h"

#include "Support/SharedCompletion.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>
#include <utility>

namespace Quillo {

VocabularyImportFileResult readVocabularyImportFile(const QString &path,
    PersonalVocabularyTransferFormat format, const std::atomic<bool> &cancelled)
{
    if (cancelled)
        return Cancellation {};
    if (!QFileInfo(path).isFile())
        return PersonalVocabularyTransferError::unreadableFile;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return PersonalVocabularyTransferError::unreadableFile;
    const QByteArray bytes = file.read(maximumVocabularyImportBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return PersonalVocabularyTransferError::unreadableFile;
    if (cancelled)
        return Cancellation {};
    auto terms = decodeVocabularyImportData(bytes, format);
    if (!terms)
        return terms.error();
    return std::move(terms).value();
}

QCoro::Task<VocabularyImportFileResult> loadVocabularyImportFile(
    QString path, PersonalVocabularyTransferFormat format, std::stop_token stop)
{
    if (stop.stop_requested())
        co_return Cancellation {};
    const auto cancelled = std::make_shared<std::atomic<bool>>(false);
    const auto completion = std::make_shared<SharedCompletion<VocabularyImportFileResult>>();
    // The result comes back on the main thread; a completion nobody waits for any more drops it.
    // Qt 6.4 requires a continuation's context to outlive the read, so it is the application.
    QtConcurrent::run([path, format, cancelled] {
        return readVocabularyImportFile(path, format, *cancelled);
    }).then(QCoreApplication::instance(), [completion](VocabularyImportFileResult result) {
        completion->complete(std::move(result));
    });
    const std::stop_callback onStop(stop, [cancelled] { *cancelled = true; });
    auto result = co_await completion->wait(stop);
    if (!result)
        co_return Cancellation {};
    co_return std::move(*result);
}

} // namespace Quillo
