#pragma once

#include <QObject>
#include <QString>

namespace Quillo {

class DevelopmentBackend;

// The temporary speech-service keys the development backend hands out on "speech/sessions".
// A speech-service emulator that should accept them listens to keyIssued.
class DevelopmentSpeechKeys : public QObject
{
    Q_OBJECT

public:
    // Made by installSpeechRoutes as a child of the backend.
    explicit DevelopmentSpeechKeys(DevelopmentBackend &backend);
    // The backend's keys; nullptr before installSpeechRoutes.
    static DevelopmentSpeechKeys *of(DevelopmentBackend &backend);

    // A new key, announced through keyIssued.
    QString issue();

Q_SIGNALS:
    void keyIssued(const QString &key);
};

} // namespace Quillo
