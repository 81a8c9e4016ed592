#pragma once

#include "core/Dialogs.h"

#include <QByteArray>
#ifdef KYO_HAVE_MULTIMEDIA
#include <QAudioFormat>
#endif
#include <vector>

namespace kyo::platform
{

// Tones through the default audio output as sine waves of the given pitch
// and length; the plain system beep, once per tone, on a machine without an
// audio device, when the output fails, or in a build without Qt Multimedia.
class QtTones : public Tones
{
public:
    void play(const std::vector<Tone>& tones) override;
    void beep() override;

private:
    void beepInstead(const std::vector<Tone>& tones);
};

#ifdef KYO_HAVE_MULTIMEDIA
// The PCM samples of the tones one after the other in the given format
// (8-bit unsigned, 16- or 32-bit signed or float, any channel count). A
// frequency of 0 is a pause. Each tone fades in and out over a few
// milliseconds so the speaker does not click.
QByteArray synthesizeTones(const std::vector<Tone>& tones, const QAudioFormat& format);
#endif

} // namespace kyo::platform
