#include "platform/QtTones.h"

#include <QApplication>
#include <QThread>
#ifdef KYO_HAVE_MULTIMEDIA
#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QEventLoop>
#include <QMediaDevices>
#include <QTimer>
#endif
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace kyo::platform
{
#ifdef KYO_HAVE_MULTIMEDIA

namespace
{

constexpr double kAmplitude = 0.4;
constexpr int kFadeMs = 5;

void appendSample(QByteArray& out, double value, const QAudioFormat& format)
{
    value = std::clamp(value, -1.0, 1.0);
    switch (format.sampleFormat()) {
    case QAudioFormat::UInt8: {
        const auto s = static_cast<unsigned char>(std::lround(127.5 + value * 127.5));
        out.append(static_cast<char>(s));
        break;
    }
    case QAudioFormat::Int16: {
        const auto s = static_cast<qint16>(std::lround(value * 32767.0));
        out.append(reinterpret_cast<const char*>(&s), sizeof s);
        break;
    }
    case QAudioFormat::Int32: {
        const auto s = static_cast<qint32>(std::lround(value * 2147483647.0));
        out.append(reinterpret_cast<const char*>(&s), sizeof s);
        break;
    }
    case QAudioFormat::Float: {
        const auto s = static_cast<float>(value);
        out.append(reinterpret_cast<const char*>(&s), sizeof s);
        break;
    }
    case QAudioFormat::Unknown:
    case QAudioFormat::NSampleFormats:
        break;
    }
}

int totalMs(const std::vector<Tone>& tones)
{
    int total = 0;
    for (const Tone& tone : tones)
        total += std::max(0, tone.durationMs);
    return total;
}

} // namespace

QByteArray synthesizeTones(const std::vector<Tone>& tones, const QAudioFormat& format)
{
    QByteArray out;
    const int rate = format.sampleRate();
    const int channels = std::max(1, format.channelCount());
    if (rate <= 0 || format.sampleFormat() == QAudioFormat::Unknown)
        return out;
    const qint64 totalFrames = static_cast<qint64>(rate) * totalMs(tones) / 1000;
    out.reserve(static_cast<qsizetype>(totalFrames * channels * format.bytesPerSample()));
    for (const Tone& tone : tones) {
        const qint64 frames = static_cast<qint64>(rate) * std::max(0, tone.durationMs) / 1000;
        const qint64 fadeFrames = std::max<qint64>(1, std::min<qint64>(frames / 2, qint64(rate) * kFadeMs / 1000));
        const double step = 2.0 * std::numbers::pi * tone.frequencyHz / rate;
        for (qint64 i = 0; i < frames; ++i) {
            double envelope = 1.0;
            if (i < fadeFrames)
                envelope = double(i) / double(fadeFrames);
            else if (frames - 1 - i < fadeFrames)
                envelope = double(frames - 1 - i) / double(fadeFrames);
            const double value = tone.frequencyHz > 0 ? kAmplitude * envelope * std::sin(step * double(i)) : 0.0;
            for (int c = 0; c < channels; ++c)
                appendSample(out, value, format);
        }
    }
    return out;
}
#endif

void QtTones::beep()
{
    QApplication::beep();
}

void QtTones::beepInstead(const std::vector<Tone>& tones)
{
    // Without a speaker the rhythm is kept: one beep per tone, spaced by
    // the tone's length, as a caller that waits for the sound expects.
    for (std::size_t i = 0; i < tones.size(); ++i) {
        QApplication::beep();
        if (i + 1 < tones.size())
            QThread::msleep(static_cast<unsigned long>(std::max(0, tones[i].durationMs)));
    }
}

void QtTones::play(const std::vector<Tone>& tones)
{
    if (tones.empty())
        return;
#ifndef KYO_HAVE_MULTIMEDIA
    beepInstead(tones);
#else
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        beepInstead(tones);
        return;
    }
    QAudioFormat format;
    format.setSampleRate(44100);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format))
        format = device.preferredFormat();

    QByteArray samples = synthesizeTones(tones, format);
    if (samples.isEmpty()) {
        beepInstead(tones);
        return;
    }
    QBuffer buffer(&samples);
    buffer.open(QIODevice::ReadOnly);
    QAudioSink sink(device, format);
    QEventLoop loop;
    QObject::connect(&sink, &QAudioSink::stateChanged, &loop, [&loop](QAudio::State state) {
        if (state == QAudio::IdleState || state == QAudio::StoppedState)
            loop.quit();
    });
    // An output that never reports the end must not hold the program.
    QTimer::singleShot(totalMs(tones) + 1500, &loop, &QEventLoop::quit);
    sink.start(&buffer);
    if (sink.error() != QAudio::NoError || sink.state() == QAudio::StoppedState) {
        beepInstead(tones);
        return;
    }
    // The caller waits for the sound, as the refusal tones of an entry
    // must end before the user types on; input waits meanwhile.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    sink.stop();
#endif
}

} // namespace kyo::platform
