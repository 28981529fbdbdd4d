#pragma once

#include "Ask/DictationSessionKind.h"
#include "Dictation/DictationPhase.h"
#include "Support/Publish.h"
#include "TextProcessing/DictationProcessingStep.h"
#include "TextProcessing/TranslationTargetLanguage.h"

#include <QObject>
#include <QString>

#include <optional>

namespace Quillo {

// What the voice bar, the status menu and the settings see of the running dictation. Each value
// has its own change signal, emitted only when the value really changes. The dictation road
// writes it; the views observe it. Main thread only.
class DictationState final : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    const DictationPhase &phase() const { return m_phase; }
    // Written, shown by no view.
    const QString &transcript() const { return m_transcript; }
    double audioLevel() const { return m_audioLevel; }
    DictationSessionKind sessionKind() const { return m_sessionKind; }
    std::optional<TranslationTargetLanguage> activeTranslationTarget() const
    {
        return m_activeTranslationTarget;
    }
    std::optional<DictationProcessingStep> processingStep() const { return m_processingStep; }
    // The Ask data-use consent alert is up.
    bool askConsentPresented() const { return m_askConsentPresented; }

    void setPhase(DictationPhase phase)
    {
        publish(*this, m_phase, std::move(phase), &DictationState::phaseChanged);
    }
    void setTranscript(QString transcript)
    {
        publish(*this, m_transcript, std::move(transcript), &DictationState::transcriptChanged);
    }
    // Every measurement is announced, an equal one too: the waveform moves on with each.
    void setAudioLevel(double level)
    {
        m_audioLevel = level;
        Q_EMIT audioLevelChanged();
    }
    void setSessionKind(DictationSessionKind kind)
    {
        publish(*this, m_sessionKind, kind, &DictationState::sessionKindChanged);
    }
    void setActiveTranslationTarget(std::optional<TranslationTargetLanguage> target)
    {
        publish(*this, m_activeTranslationTarget, target,
            &DictationState::activeTranslationTargetChanged);
    }
    void setProcessingStep(std::optional<DictationProcessingStep> step)
    {
        publish(*this, m_processingStep, step, &DictationState::processingStepChanged);
    }
    void setAskConsentPresented(bool presented)
    {
        publish(
            *this, m_askConsentPresented, presented, &DictationState::askConsentPresentedChanged);
    }

Q_SIGNALS:
    void phaseChanged();
    void transcriptChanged();
    void audioLevelChanged();
    void sessionKindChanged();
    void activeTranslationTargetChanged();
    void processingStepChanged();
    void askConsentPresentedChanged();

private:
    DictationPhase m_phase;
    QString m_transcript;
    double m_audioLevel = 0;
    DictationSessionKind m_sessionKind = DictationSessionKind::dictation;
    std::optional<TranslationTargetLanguage> m_activeTranslationTarget;
    std::optional<DictationProcessingStep> m_processingStep;
    bool m_askConsentPresented = false;
};

} // namespace Quillo
