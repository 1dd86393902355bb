// The display's scene on this machine's renderer (Mesa llvmpipe under xvfb when no display is
// set), at the demo's panel size 683 x 263:
//  - one Render (median of many frames) for a 3-minute and a 1-hour stereo stream, both display
//    types; goals: 3 minutes at most 4 ms, 1 hour at most 16 ms (the host renders every 33 ms);
//  - a 3-minute MP3 from StreamOpen to the first presented frame, with the waveform cache stored
//    in its tag against computing it; goals: at most 30 ms, at least 20 times faster.
#include <QApplication>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "AudioBackend.h"
#include "Quavex.h"
#include "TagStrings.h"
#include "render/Render.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// A music-like cache: a slowly changing loudness with some noise, two channels.
std::vector<uint8_t> Cache(size_t points)
{
    std::mt19937 random(7);
    std::vector<uint8_t> c(points * 2);
    for (size_t i = 0; i < points; ++i) {
        const double level = 120 + 80 * std::sin(static_cast<double>(i) / 900.0);
        c[2 * i] = static_cast<uint8_t>(std::clamp(level + random() % 40, 0.0, 255.0));
        c[2 * i + 1] = static_cast<uint8_t>(std::clamp(level + random() % 40, 0.0, 255.0));
    }
    return c;
}

struct Host {
    QWidget window;
    quavex::TQuavex* comp;
    Host()
    {
        window.resize(683, 273);
        comp = new quavex::TQuavex(&window);
        comp->setGeometry(0, 0, 683, 273);  // panel 683 x 263 above the 10-pixel scroll bar
        comp->SetSampleAnim(false);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }
};

void RenderTimes(Host& host, const std::string& wav)
{
    quavex::TQuavex& comp = *host.comp;
    struct Stream {
        const char* name;
        size_t points;  // blocks of 512 sample frames at 44.1 kHz
    };
    for (const Stream s : {Stream{"3 minutes", 180 * 44100 / 512}, Stream{"1 hour", 3600 * 44100 / 512}}) {
        for (const quavex::TSampleDisplayType type : {quavex::sdRectangles, quavex::sdLines}) {
            const std::vector<uint8_t> cache = Cache(s.points);
            comp.SetOnNeedSESC([&](QObject*, uint32_t Index) { comp.Streams().Index[Index].SampleCache = cache; });
            comp.SetSampleDisplayType(type);
            comp.StreamOpen(tagwell::Utf8ToUnicode(wav), 0, 0);
            comp.SetActiveIndex(0);
            QTest::qWait(50);
            auto& item = comp.Streams().Index[0];
            // A selection and a playing channel, as a user has them.
            item.SelectionStart = item.Length / 3;
            item.SelectionEnd = item.Length / 2;
            audio::ChannelPlay(item.Channel, false);
            for (int i = 0; i < 10; ++i)
                comp.Render();
            std::vector<double> times;
            for (int i = 0; i < 150; ++i) {
                const auto t0 = Clock::now();
                comp.Render();
                times.push_back(Ms(Clock::now() - t0));
            }
            std::printf("Render %-9s %-10s %7zu cache bytes, %7d primitives: median %.2f ms\n", s.name,
                        type == quavex::sdLines ? "lines" : "rectangles", cache.size(), item.VertexCount_Sample,
                        Median(times));
            comp.StreamClose(0);
        }
    }
    comp.SetOnNeedSESC(nullptr);
    comp.SetSampleDisplayType(quavex::sdRectangles);
}

// StreamOpen to the first presented frame (the frame InitD3D draws when the slot is active).
double OpenToFirstFrame(quavex::TQuavex& comp, const std::string& file)
{
    comp.SetActiveIndex(0);
    const auto t0 = Clock::now();
    comp.StreamOpen(tagwell::Utf8ToUnicode(file), 0, 0);
    const auto& item = comp.Streams().Index[0];
    const bool presented = item.g_pd3dDevice && item.g_pd3dDevice->PresentCount() > 0;
    const double ms = Ms(Clock::now() - t0);
    comp.StreamClose(0);
    return presented ? ms : -1.0;
}

void OpenTimes(Host& host, const fs::path& dir)
{
    quavex::TQuavex& comp = *host.comp;
    const std::string wav = (dir / "music.wav").string();
    const std::string plain = (dir / "plain.mp3").string();
    const std::string stored = (dir / "stored.mp3").string();
    if (!Run("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 180 pinknoise tremolo 2 60") ||
        !Run("lame --quiet -b 192 '" + wav + "' '" + plain + "'")) {
        std::printf("open: sox or lame missing, skipped\n");
        return;
    }
    fs::copy_file(plain, stored);
    // The stored cache: computed once and written into the file's tag.
    comp.SetCacheSampleInSeparateThread(false);
    comp.SetWriteSESC(true);
    comp.SetAlwaysWriteSESC(true);
    comp.StreamOpen(tagwell::Utf8ToUnicode(stored), 0, 0);
    comp.StreamClose(0);
    comp.SetWriteSESC(false);
    comp.SetAlwaysWriteSESC(false);

    std::vector<double> withCache, computing;
    for (int i = 0; i < 7; ++i)
        withCache.push_back(OpenToFirstFrame(comp, stored));
    for (int i = 0; i < 3; ++i)
        computing.push_back(OpenToFirstFrame(comp, plain));
    const double a = Median(withCache), b = Median(computing);
    std::printf("Open 3-minute MP3 to first frame: stored cache %.1f ms, computing the cache %.1f ms (%.0f x)\n", a, b,
                b / a);
}

}  // namespace

int main(int argc, char** argv)
{
    // The scene needs an X server: run under a virtual one when there is no display.
    if (!std::getenv("DISPLAY") && !std::getenv("QUAVEX_BENCH_XVFB")) {
        setenv("QUAVEX_BENCH_XVFB", "1", 1);
        std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                                const_cast<char*>("-screen 0 1280x800x24")};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("xvfb-run", args.data());
        std::perror("xvfb-run");
        return 1;
    }
    char runtime[] = "/tmp/quavex-bench-XXXXXX";
    if (!std::getenv("XDG_RUNTIME_DIR") && mkdtemp(runtime))
        setenv("XDG_RUNTIME_DIR", runtime, 1);
    QApplication app(argc, argv);
    audio::Init(audio::AUDIO_DEVICE_NOSOUND);
    char folder[] = "/tmp/quavex-bench-scene-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const fs::path dir(folder);
    {
        Host host;
        const std::string wav = (dir / "short.wav").string();
        Run("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 30 sine 440");
        RenderTimes(host, wav);
        OpenTimes(host, dir);
        delete host.comp;
    }
    audio::Free();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return 0;
}
