/*
 * Implements the single mixing engine: the constructor makes the FluidSynth synthesizer and, for a
 * real-time engine, opens the SDL device on a helper thread, falling back to a silent clock thread
 * when no device opens. Each block pulled by `Mix` renders the synthesizer in pieces split at the
 * frames of the due queued MIDI messages, then adds short sounds and streamed sources under
 * `mutex_`, then clamps. `mixedTotal_` and `lastMixNs_` record where the mix stands, and
 * `NowFrame` uses them to place scheduled MIDI and sounds. The queued MIDI is guarded by
 * `midiMutex_`; voices and sources are guarded by `mutex_`.
 */
#include "platform/audioengine.h"

#include <QFile>
#include <SDL.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

// Position in file frames, capped at the end. For example, a 48000 Hz file has a step of about
// 1.088, so 44100 mixed engine frames from base 0 give frame 48000.
double AudioEngine::Source::Frame() const {
    if (!stream) return 0.0;
    return std::min(base + double(mixed) * Step(), End());
}

// Bumping `seeks` makes `MixVoices` drop every sound waiting on this source that recorded an older
// count.
void AudioEngine::Source::Seek(double frame) {
    base = std::clamp(frame, 0.0, End());
    mixed = 0;
    ++seeks;
}

// `Synth()` blocks on the shared future. With Output::None the synthesizer exists before the
// constructor returns, no device is opened and `outputError_` stays empty.
AudioEngine::AudioEngine(Output output) {
    realtime_ = output == Output::Device;
    std::promise<void> made;
    synthMade_ = made.get_future().share();
    if (!realtime_) {
        MakeSynth();
        made.set_value();
        return;
    }
    // Making the synthesizer and opening SDL's audio (its subsystem, the session bus, the device)
    // take tens of milliseconds that the window's start-up need not wait for.
    opener_ = std::thread([this, made = std::move(made)]() mutable {
        MakeSynth();
        // Fulfilled before the device opens, so callers of `Synth()` go on while SDL is still
        // opening.
        made.set_value();
        OpenDevice();
        SDL_TLSCleanup();  // SDL's per-thread data (its error text) of a thread SDL did not start
    });
}

// The synthesizer renders at `kRate`, so its frames count on the same clock as `mixedTotal_`.
void AudioEngine::MakeSynth() {
    settings_ = new_fluid_settings();
    fluid_settings_setnum(settings_, "synth.sample-rate", double(kRate));
    fluid_settings_setnum(settings_, "synth.gain", 0.4);
    fluid_settings_setint(settings_, "synth.threadsafe-api", 1);
    synth_ = new_fluid_synth(settings_);
    // A new synthesizer's reverb starts on whatever its delay lines were allocated over, which can
    // be NaN that then circulates for good; a reset clears the effect buffers before the first block.
    fluid_synth_system_reset(synth_);
}

fluid_synth_t* AudioEngine::Synth() const {
    synthMade_.wait();
    return synth_;
}

// Several const callers and the destructor may try to join. The mutex serialises them, and once
// joined, `joinable()` is false, so later calls return at once.
void AudioEngine::AwaitDevice() const {
    std::lock_guard<std::mutex> g(openerMutex_);
    if (opener_.joinable()) opener_.join();
}

// The opener is joined first so `device_` and `sdlAudioInit_` are final. Both mixing threads end
// before the synthesizer they render is deleted.
AudioEngine::~AudioEngine() {
    AwaitDevice();
    if (device_) SDL_CloseAudioDevice(device_);  // waits for a running callback
    if (sdlAudioInit_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (clock_.joinable()) {
        {
            std::lock_guard<std::mutex> g(clockMutex_);
            // Set under the clock mutex and then notified, so the silent clock's wait wakes at
            // once instead of after its 5 ms timeout.
            clockStop_ = true;
        }
        clockWake_.notify_all();
        clock_.join();
    }
    if (synth_) delete_fluid_synth(synth_);
    if (settings_) delete_fluid_settings(settings_);
}

// On success playback starts and the function returns. Either failure keeps SDL's raw text, turns
// it into the user's message and starts the silent clock.
void AudioEngine::OpenDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
        outputError_ = QString::fromUtf8(SDL_GetError());
    } else {
        sdlAudioInit_ = true;
        SDL_AudioSpec want{};
        want.freq = kRate;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = kBlockFrames;
        want.callback = &AudioEngine::SdlCallback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // No changes allowed: SDL converts our 44100 Hz stereo float to whatever the device wants.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0) {
            outputError_ = QString::fromUtf8(SDL_GetError());
            // The subsystem did initialise, so it is quit here and the flag cleared, which keeps
            // the destructor from quitting it again.
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            sdlAudioInit_ = false;
        } else {
            // SDL opens devices paused; the callback only starts running after this unpause.
            SDL_PauseAudioDevice(device_, 0);
            return;
        }
    }
    outputError_ = AudioDeviceProblemText(outputError_);
    clock_ = std::thread([this] { RunSilentClock(); });
}

// Matches on the lower-cased library text, and table order decides ties: "Connection refused"
// finds the third entry. No match keeps the default sense, and a blank `libraryText` adds no
// bracketed part.
QString AudioDeviceProblemText(const QString& libraryText) {
    // The library's words that tell why, and what they mean to the user; the first that occurs.
    static const std::pair<const char*, const char*> kSenses[] = {
        {"busy", "声卡正被别的程序占用"},
        {"permission denied", "没有使用声卡的权限"},
        {"connection refused", "连接不上系统的声音服务"},
        {"couldn't connect", "连接不上系统的声音服务"},
        {"not available", "系统里没有可用的声音驱动"},
        {"no available audio device", "系统里没有可用的声音驱动"},
        {"no such", "找不到声卡"},
        {"no audio device", "找不到声卡"},
    };
    const QString lower = libraryText.toLower();
    QString sense = QStringLiteral("声卡无法打开");
    for (const auto& [words, meaning] : kSenses)
        if (lower.contains(QLatin1String(words))) {
            sense = QString::fromUtf8(meaning);
            break;
        }
    QString text = QStringLiteral("没有找到可用的音频设备：") + sense + QStringLiteral("，播放时不发声");
    if (!libraryText.trimmed().isEmpty()) text += QStringLiteral("（") + libraryText.trimmed() + QStringLiteral("）");
    return text;
}

void AudioEngine::SdlCallback(void* self, uint8_t* stream, int len) {
    // SDL passes a length in bytes; one stereo float frame is 8 bytes, so 4096 bytes mix 512
    // frames.
    static_cast<AudioEngine*>(self)->Mix(reinterpret_cast<float*>(stream), len / int(2 * sizeof(float)));
}

// Without a device the mix is still pulled at the real-time rate and thrown away, so the players'
// positions advance and their ends are reported as with a sound card.
void AudioEngine::RunSilentClock() {
    using clock = std::chrono::steady_clock;
    // Mixes only whole blocks that are due by elapsed time. After 0.1 s, 4410 frames are due, so 8
    // blocks (4096 frames) are mixed and the rest waits for the next wake. The lock is dropped
    // while mixing so the destructor can set the stop flag.
    std::vector<float> scratch(2 * kBlockFrames);
    const auto start = clock::now();
    int64_t done = 0;
    std::unique_lock<std::mutex> lk(clockMutex_);
    while (!clockStop_) {
        clockWake_.wait_for(lk, std::chrono::milliseconds(5));
        if (clockStop_) break;
        double elapsed = std::chrono::duration<double>(clock::now() - start).count();
        int64_t due = int64_t(elapsed * kRate);
        lk.unlock();
        while (due - done >= kBlockFrames) {
            Mix(scratch.data(), kBlockFrames);
            done += kBlockFrames;
        }
        lk.lock();
    }
}

QStringList AudioEngine::DefaultSoundFonts() {
    return {QStringLiteral("/usr/share/sounds/sf2/FluidR3_GM.sf2"),
            QStringLiteral("/usr/share/soundfonts/FluidR3_GM.sf2"),
            QStringLiteral("/usr/share/sounds/sf2/default-GM.sf2"),
            QStringLiteral("/usr/share/soundfonts/default.sf2"),
            QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2")};
}

// A candidate that is missing or fails to load is skipped. The old font is unloaded only after a
// new one loaded, so when every candidate fails the previous font stays and false is returned.
bool AudioEngine::LoadSoundFont(const QStringList& candidates) {
    for (const QString& path : candidates) {
        if (!QFile::exists(path)) continue;
        int id = fluid_synth_sfload(Synth(), QFile::encodeName(path).constData(), 1);
        if (id == FLUID_FAILED) continue;
        if (soundFontId_ >= 0) fluid_synth_sfunload(Synth(), soundFontId_, 1);
        soundFontId_ = id;
        soundFont_ = path;
        return true;
    }
    return false;
}

// Frames already mixed plus an estimate of frames played since the last block. The estimate is
// clamped to one block: 5 ms after a mix it adds 220 frames. An engine mixed by hand returns the
// exact count.
int64_t AudioEngine::NowFrame() const {
    int64_t frame = mixedTotal_.load();
    if (!realtime_) return frame;
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch()).count();
    const int64_t ahead = (now - lastMixNs_.load()) * kRate / 1000000000;
    return frame + std::clamp<int64_t>(ahead, 0, kBlockFrames);
}

void AudioEngine::ScheduleMidi(uint32_t message, double delaySeconds) {
    // A negative delay is treated as zero.
    const int64_t frame = NowFrame() + int64_t(std::max(0.0, delaySeconds) * kRate);
    std::lock_guard<std::mutex> g(midiMutex_);
    // `upper_bound` keeps the queue sorted by frame, with equal frames in the order they were
    // scheduled.
    auto at = std::upper_bound(queuedMidi_.begin(), queuedMidi_.end(), frame,
                               [](int64_t f, const TimedMidi& m) { return f < m.frame; });
    queuedMidi_.insert(at, TimedMidi{frame, message});
}

void AudioEngine::CancelQueuedNoteOns(int channel, int key) {
    std::lock_guard<std::mutex> g(midiMutex_);
    queuedMidi_.erase(std::remove_if(queuedMidi_.begin(), queuedMidi_.end(),
                                     [&](const TimedMidi& m) {
                                         // Only note-ons for this exact channel and key (status
                                         // 0x90|channel, data1 = key) are removed; note-offs and
                                         // other messages stay queued.
                                         return (m.message & 0xFF) == uint32_t(0x90 | channel) &&
                                                int(m.message >> 8 & 0x7F) == key;
                                     }),
                      queuedMidi_.end());
}

void AudioEngine::ClearQueuedMidi() {
    std::lock_guard<std::mutex> g(midiMutex_);
    queuedMidi_.clear();
}

int AudioEngine::QueuedMidi() {
    std::lock_guard<std::mutex> g(midiMutex_);
    return int(queuedMidi_.size());
}

void AudioEngine::ApplyMidi(uint32_t message) {
    fluid_synth_t* synth = Synth();
    const int status = message & 0xFF;
    const int data1 = (message >> 8) & 0x7F;
    const int data2 = (message >> 16) & 0x7F;
    const int chan = status & 0x0F;
    switch (status & 0xF0) {
    case 0x80: fluid_synth_noteoff(synth, chan, data1); break;
    case 0x90: fluid_synth_noteon(synth, chan, data1, data2); break;  // velocity 0 is a note-off
    case 0xA0: fluid_synth_key_pressure(synth, chan, data1, data2); break;
    case 0xB0: fluid_synth_cc(synth, chan, data1, data2); break;
    case 0xC0: fluid_synth_program_change(synth, chan, data1); break;
    case 0xD0: fluid_synth_channel_pressure(synth, chan, data1); break;
    // The 14-bit bend has its low 7 bits in data1 and its high 7 bits in data2: data1 0 and data2
    // 0x40 give 8192.
    case 0xE0: fluid_synth_pitch_bend(synth, chan, data1 | (data2 << 7)); break;
    case 0xF0:
        if (status == 0xFF) fluid_synth_system_reset(synth);
        // Other system messages (clock, start, stop, ...) mean nothing to the synthesizer.
        break;
    default: break;  // no status byte: not a message
    }
}

void AudioEngine::Mix(float* out, int frames) {
    if (frames <= 0) return;
    // The queued MIDI messages due in this block go in at their frames. The synthesizer has its
    // own lock; render it before taking ours so the GUI is never held up by a synthesis block.
    const int64_t start = mixedTotal_.load();
    dueMidi_.clear();
    {
        std::lock_guard<std::mutex> g(midiMutex_);
        // Takes the messages due before the block's end. With start 1024 and 512 frames,
        // everything up to frame 1535 is taken.
        auto end = std::lower_bound(queuedMidi_.begin(), queuedMidi_.end(), start + frames,
                                    [](const TimedMidi& m, int64_t f) { return m.frame < f; });
        dueMidi_.assign(queuedMidi_.begin(), end);
        queuedMidi_.erase(queuedMidi_.begin(), end);
    }
    fluid_synth_t* synth = Synth();
    int done = 0;
    for (const TimedMidi& m : dueMidi_) {
        // A late message (frame before `start`) applies at `done`, so the synthesizer's output
        // never goes back over samples already written.
        const int at = int(std::clamp<int64_t>(m.frame - start, done, frames));
        if (at > done) {
            // Writes left into even and right into odd slots (stride 2), overwriting `out`; voices
            // and sources are added on top afterwards.
            fluid_synth_write_float(synth, at - done, out + 2 * done, 0, 2, out + 2 * done, 1, 2);
            done = at;
        }
        ApplyMidi(m.message);
    }
    if (done < frames) fluid_synth_write_float(synth, frames - done, out + 2 * done, 0, 2, out + 2 * done, 1, 2);
    // Counted before the voices run; they are given `start` explicitly as the block's first frame.
    mixedTotal_ += frames;
    lastMixNs_ = std::chrono::duration_cast<std::chrono::nanoseconds>(
                     std::chrono::steady_clock::now().time_since_epoch()).count();

    std::lock_guard<std::mutex> g(mutex_);
    MixVoices(out, frames, start);
    MixSources(out, frames);
    // Clamped last, after every source has been added, so overlapping sounds cannot exceed full
    // scale.
    for (int i = 0; i < 2 * frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

// A sound waiting for its sample starts in the block that holds it: on the engine's clock, or
// where its clock source's position (base + mixed × step, as the sources' loop computes it) first
// reaches its frame.
void AudioEngine::MixVoices(float* out, int frames, int64_t blockStart) {
    for (auto& v : voices_) {
        int begin = 0;
        // A waiting sound is placed in this block or skipped; once started it plays from frame
        // `begin` to its end over later blocks.
        if (!v.started) {
            if (v.onClock) {
                const std::shared_ptr<Source> clock = v.clock.lock();
                // The source is gone or was sought after this sound was scheduled.
                if (!clock || clock->seeks != v.clockSeeks) {
                    v.dropped = true;
                    continue;
                }
                if (clock->state != Source::State::Playing || !clock->stream) continue;
                // Engine frames until the source reaches `clockFrame`, using `mixed` as it stands
                // before `MixSources` advances it. With base 0, step about 1.088 and `clockFrame`
                // 48000, the target is 44100 frames; with `mixed` at 43800, the sound begins at
                // frame 300.
                const double at = std::ceil((v.clockFrame - clock->base) / clock->Step() - double(clock->mixed));
                if (at >= frames) continue;
                begin = at > 0 ? int(at) : 0;
            } else {
                const int64_t at = v.startFrame - blockStart;
                if (at >= frames) continue;
                begin = at > 0 ? int(at) : 0;
            }
            v.started = true;
        }
        const AudioClip& clip = *v.clip;
        // The clip is read at a fractional position so its own rate plays at `kRate`.
        const double step = double(clip.rate) / kRate;
        for (int f = begin; f < frames; ++f) {
            double pos = double(v.mixed) * step;
            if (pos >= double(clip.frames)) break;
            float l, r;
            clip.SampleAt(pos, l, r);
            out[2 * f] += l * v.gain;
            out[2 * f + 1] += r * v.gain;
            ++v.mixed;
        }
    }
    // Removes sounds whose clock was lost and sounds that played past their last frame.
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [](const Voice& v) {
                                     return v.dropped || (v.started && double(v.mixed) * v.clip->rate / kRate >=
                                                                           double(v.clip->frames));
                                 }),
                  voices_.end());
}

void AudioEngine::MixSources(float* out, int frames) {
    const auto now = std::chrono::steady_clock::now();
    for (const auto& src : sources_) {
        if (src->state != Source::State::Playing || !src->stream) continue;
        src->mixedAt = now;
        AudioStream& stream = *src->stream;
        const double step = src->Step();
        // Mixed by hand, the mix may wait for the disk: read what this block needs first.
        if (!realtime_) stream.FillUpTo(int64_t(src->base + double(src->mixed + frames) * step) + 2);
        const double end = src->End();
        bool ended = false;
        // A silent stream only advances the count, so its end still arrives on time.
        if (stream.IsSilence()) {
            const int64_t left = int64_t(std::ceil((end - src->base) / step)) - src->mixed;
            src->mixed += std::min<int64_t>(frames, std::max<int64_t>(0, left));
            ended = left <= frames;
        } else {
            AudioStream::Window window(stream);
            for (int f = 0; f < frames; ++f) {
                double pos = src->base + double(src->mixed) * step;
                if (pos >= end) {
                    ended = true;
                    break;
                }
                float l, r;
                window.SampleAt(pos, l, r);
                out[2 * f] += l * src->gain;
                out[2 * f + 1] += r * src->gain;
                ++src->mixed;
            }
        }
        // Catches a source that reaches its end exactly on the block's last frame.
        if (!ended && src->base + double(src->mixed) * step >= end) ended = true;
        if (ended) {
            // Seeking to the end also bumps `seeks`, which drops the sounds still waiting on this
            // clock.
            src->Seek(end);
            src->state = Source::State::Finished;
            if (src->onEnd) src->onEnd();
        }
    }
}

void AudioEngine::AddSource(std::shared_ptr<Source> source) {
    std::lock_guard<std::mutex> g(mutex_);
    sources_.push_back(std::move(source));
}

void AudioEngine::RemoveSource(const Source* source) {
    std::lock_guard<std::mutex> g(mutex_);
    sources_.erase(std::remove_if(sources_.begin(), sources_.end(),
                                  [source](const std::shared_ptr<Source>& s) { return s.get() == source; }),
                   sources_.end());
}

std::shared_ptr<AudioStream> AudioEngine::OpenStream(const QString& path, QString* error) {
    std::shared_ptr<AudioStream> stream = AudioStream::Open(path, error);
    if (stream) reader_.Add(stream);
    return stream;
}

void AudioEngine::StartSound(std::shared_ptr<const AudioClip> clip, float gain) {
    if (!clip || clip->frames <= 0) return;
    Voice v;
    v.clip = std::move(clip);
    v.gain = gain;
    std::lock_guard<std::mutex> g(mutex_);
    voices_.push_back(std::move(v));
}

void AudioEngine::ScheduleSound(std::shared_ptr<const AudioClip> clip, float gain, double delaySeconds) {
    if (!clip || clip->frames <= 0) return;
    Voice v;
    v.clip = std::move(clip);
    v.gain = gain;
    // A past time gives a start frame before the block, which `MixVoices` treats as frame 0.
    v.startFrame = NowFrame() + int64_t(std::llround(delaySeconds * kRate));
    std::lock_guard<std::mutex> g(mutex_);
    voices_.push_back(std::move(v));
}

void AudioEngine::ScheduleSoundOn(std::shared_ptr<const AudioClip> clip, float gain,
                                  const std::shared_ptr<Source>& clock, double seconds) {
    if (!clip || clip->frames <= 0 || !clock) return;
    Voice v;
    v.clip = std::move(clip);
    v.gain = gain;
    v.onClock = true;
    v.clock = clock;
    std::lock_guard<std::mutex> g(mutex_);
    // Read under the lock; this is the file frame in the stream's own rate, or `kRate` when there
    // is no stream.
    v.clockFrame = seconds * (clock->stream ? clock->stream->Rate() : kRate);
    v.clockSeeks = clock->seeks;
    voices_.push_back(std::move(v));
}

// Sounds already playing continue to their end.
void AudioEngine::CancelPendingSounds() {
    std::lock_guard<std::mutex> g(mutex_);
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.started; }),
                  voices_.end());
}

int AudioEngine::ActiveSounds() {
    std::lock_guard<std::mutex> g(mutex_);
    return int(voices_.size());
}
