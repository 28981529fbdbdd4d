#pragma once

#include "Support/TaskHandle.h"
#include "Vocabulary/PersonalVocabularyImportPreview.h"
#include "Vocabulary/PersonalVocabularyTransfer.h"

#include <QCoroTask>
#include <QObject>
#include <QUuid>

#include <functional>
#include <stop_token>

namespace Quillo {

// Reads one import source at a time and turns its terms into a preview against the items the
// vocabulary held when the reading began. A reading that is stopped, or replaced by a newer
// one, reports nothing. Main thread only.
class VocabularyImportPreparation final : public QObject
{
    Q_OBJECT

public:
    // Reads a source's raw terms; stopping the token abandons it.
    using Read = std::function<QCoro::Task<VocabularySourceResult>(std::stop_token stop)>;

    using QObject::QObject;

    bool isPreparing() const { return m_isPreparing; }
    // Starts reading unless a reading runs.
    void start(PersonalVocabularyImportSource source, Read read,
        QList<PersonalVocabularyTerm> currentItems);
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
