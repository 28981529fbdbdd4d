#pragma once

#include "Support/TaskHandle.h"
#include "Vocabulary/PersonalVocabularyImportPreview.h"

#include <QCoroTask>
#include <QObject>
#include <QUuid>

#include <functional>
#include <stop_token>

namespace Quillo {

// Prepares one import at a time: the reading of a source with its preview, both off the main
// thread. A preparation that is stopped, or replaced by a newer one, reports nothing. Main
// thread only.
class VocabularyImportPreparation final : public QObject
{
    Q_OBJECT

public:
    // Reads a source and previews its terms; stopping the token abandons it.
    using Read = std::function<QCoro::Task<VocabularyImportPreviewResult>(std::stop_token stop)>;

    using QObject::QObject;

    bool isPreparing() const { return m_isPreparing; }
    // Starts reading unless a reading runs.
    void start(Read read);
    // Stops a running reading; it reports nothing.
    void reset();

Q_SIGNALS:
    void isPreparingChanged();
    void previewReady(const PersonalVocabularyImportPreview &preview);
    // Any failure but a cancellation.
    void failed(PersonalVocabularyTransferError error);

private:
    void setPreparing(bool preparing);

    TaskHandle task;
    QUuid preparationID = QUuid::createUuid();
    bool m_isPreparing = false;
};

} // namespace Quillo
