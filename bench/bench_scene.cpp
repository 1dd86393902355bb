// SPDX-License-Identifier: LGPL-2.1-or-later
// The display's scene on this machine's renderer (Mesa llvmpipe under xvfb when no display is
// set), at the demo's panel size 683 x 263 and at a narrow (200 px) and a wide (1,900 px) panel,
// for a 3-minute and a 1-hour stereo stream in both display types:
//  - the frame times (median, 95th percentile, maximum) of the start-up turn, an animated zoom to
//    a selection, scrolling across it, dragging a subsong marker, ShowAll and steady frames; every
//    frame counts from the end of the frame before to the end of its own drawing, so the
//    animations inside Zoom and ShowAll are timed frame by frame. Goals: every frame of the
//    1-hour stream at most 16 ms, of the 3-minute stream at most 4 ms (maximum and p95);
//  - the share of pixels that differ between the waveform drawn at the view's detail and the
//    full geometry, at several zooms and positions, pixel by pixel with the largest difference in
//    colour levels, and leniently (an edge moved by one column counts as equal), with
//    screenshots of both at 1 hour in scene-shots/ beside this program;
//  - a 3-minute MP3 from StreamOpen to the first presented frame, with the waveform cache stored
//    in its tag against computing it; goals: at most 30 ms, at least 20 times faster.
// A missed goal prints "MISSED" and the program exits with status 1. The machine may be shared:
// each line also gives the median processor time of the process per frame.
#include <QApplication>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "AudioBackend.h"
#include "FrameCompare.h"
#include "Quavex.h"
#include "QuavexTestAccess.h"  // the full geometry is drawn too, to compare the pictures
#include "TagStrings.h"
#include "render/Render.h"
#include "render/Surface.h"


namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

bool missed = false;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Summary {
    double median = 0, p95 = 0, max = 0;
};

Summary Summarise(std::vector<double> v)
{
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    const size_t p95 = static_cast<size_t>(std::ceil(0.95 * static_cast<double>(v.size()))) - 1;
    return {v[v.size() / 2], v[p95], v.back()};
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
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }
    void SetWidth(int width)
    {
        window.resize(width, 273);
        comp->setGeometry(0, 0, width, 273);
        QApplication::processEvents();
    }
};

// Times each frame that action draws: from the end of the frame before (the start of the action
// for the first) to the end of its drawing, in wall and processor time.
struct FrameTimer {
    quavex::TQuavex& comp;
    std::vector<double> wall, cpu;
    std::vector<double> stampsWall, stampsCpu;

    explicit FrameTimer(quavex::TQuavex& c) : comp(c)
    {
        comp.SetAfterD3DRender([this](QObject*, uint32_t) {
            stampsWall.push_back(Ms(Clock::now().time_since_epoch()));
            stampsCpu.push_back(CpuMs());
        });
    }
    ~FrameTimer() { comp.SetAfterD3DRender(nullptr); }

    void Time(const std::function<void()>& action)
    {
        stampsWall = {Ms(Clock::now().time_since_epoch())};
        stampsCpu = {CpuMs()};
        action();
        for (size_t i = 1; i < stampsWall.size(); ++i) {
            wall.push_back(stampsWall[i] - stampsWall[i - 1]);
            cpu.push_back(stampsCpu[i] - stampsCpu[i - 1]);
        }
    }
};

void Report(const char* stream, const char* type, const char* what, const FrameTimer& t, double goal)
{
    const Summary w = Summarise(t.wall), c = Summarise(t.cpu);
    const bool met = !t.wall.empty() && w.max <= goal && w.p95 <= goal;
    missed = missed || !met;
    std::printf("  %-9s %-10s %-22s %3zu frames: median %6.2f  p95 %6.2f  max %7.2f ms  (cpu: median %6.2f  max "
                "%6.2f ms)  goal <= %.0f ms: %s\n",
                stream, type, what, t.wall.size(), w.median, w.p95, w.max, c.median, c.max, goal, met ? "met" : "MISSED");
}

quavex::TBassStreamItem& Item(quavex::TQuavex& comp) { return comp.Streams().Index[0]; }

// A frame reaches the renderer's raster threads only when it is shown: on a surface that is not
// on screen yet Present drops it, and the software renderer would pile up unrasterised frames
// and pay for all of them at the next read-back. So every timing starts once the scene's
// surface is exposed, as it is in a running host.
void WaitUntilShown(quavex::TQuavex& comp)
{
    if (!QTest::qWaitFor([&] { return comp.SceneSurface() && comp.SceneSurface()->isExposed(); }, 20000)) {
        std::printf("the scene's surface was not shown within 20 s\n");
        std::exit(1);
    }
}

void Select(quavex::TQuavex& comp, double from, double to)
{
    auto& item = Item(comp);
    item.SelectionStart = static_cast<int64_t>(static_cast<double>(item.Length) * from);
    item.SelectionEnd = static_cast<int64_t>(static_cast<double>(item.Length) * to);
}

void FrameTimes(quavex::TQuavex& comp, const std::string& wav, const char* stream, const char* type, double goal)
{
    comp.SetSampleAnim(true);
    comp.SetActiveIndex(0);
    {
        // The start-up turn: its first frame is drawn inside StreamOpen (see the open times).
        comp.StreamOpen(quavex::toolkit::Utf8ToUnicode(wav), 0, 0);
        WaitUntilShown(comp);
        FrameTimer t(comp);
        t.Time([&] {
            while (Item(comp).StartupAnim)
                comp.Render();
        });
        Report(stream, type, "start-up turn (2-15)", t, goal);
    }
    auto& item = Item(comp);
    // A playing channel and three subsongs, as a user has them.
    audio::ChannelPlay(item.Channel, false);
    item.Subsongs->Clear();
    for (const double at : {0.0, 0.45, 0.6})
        item.Subsongs->Add(quavex::toolkit::Utf8ToUnicode(std::to_string(static_cast<int64_t>(at * item.PlayTime))), u"", u"",
                           u"");
    Select(comp, 0.40, 0.55);
    {
        FrameTimer t(comp);
        t.Time([&] { comp.Zoom(); });
        Report(stream, type, "zoom to selection", t, goal);
    }
    {
        FrameTimer t(comp);
        t.Time([&] {
            for (int i = 0; i < 60; ++i) {
                comp.ScrollBarSample->setValue(comp.ScrollBarSample->value() + 7);
                comp.Render();
            }
        });
        Report(stream, type, "scroll sweep", t, goal);
    }
    {
        // Marker 1 dragged across the view, a step per frame.
        FrameTimer t(comp);
        t.Time([&] {
            for (int i = 0; i < 60; ++i) {
                const double at = 0.45 + 0.002 * i;
                item.Subsongs->Seeks.Put(1, quavex::toolkit::Utf8ToUnicode(
                                                std::to_string(static_cast<int64_t>(at * item.PlayTime))));
                comp.Render();
            }
        });
        Report(stream, type, "marker drag", t, goal);
    }
    {
        FrameTimer t(comp);
        t.Time([&] { comp.ShowAll(); });
        Report(stream, type, "ShowAll", t, goal);
    }
    {
        comp.Render();
        FrameTimer t(comp);
        t.Time([&] {
            for (int i = 0; i < 150; ++i)
                comp.Render();
        });
        Report(stream, type, "steady", t, goal);
    }
    comp.StreamClose(0);
}

struct Difference {
    double exact = 0, lenient = 0;  // shares of pixels
    int largest = 0;                // colour levels
};

// The waveform alone at the view's detail and in full, at several zooms and positions.
Difference PixelShare(quavex::TQuavex& comp, const std::string& wav, bool shots, const fs::path& shotDir,
                  const std::string& name)
{
    comp.SetSampleAnim(false);
    comp.SetShowSelection(false);
    comp.SetShowCursor(false);
    comp.SetSampleFFT(false);
    comp.SetShowSubsongs(false);
    comp.SetActiveIndex(0);
    comp.StreamOpen(quavex::toolkit::Utf8ToUnicode(wav), 0, 0);
    auto& item = Item(comp);
    item.g_pd3dDevice->SetFrameCapture(true);
    Difference worst;
    struct View {
        double from, to;
        const char* name;
    };
    for (const View v : {View{0, 1, "whole"}, View{0.40, 0.55, "zoom-7"}, View{0.70, 0.727, "zoom-37"},
                         View{0.20, 0.2015, "zoom-667"}, View{0.9, 0.90005, "zoom-20000"}}) {
        comp.ShowAll();
        if (v.from > 0 || v.to < 1) {
            Select(comp, v.from, v.to);
            comp.Zoom();
        }
        quavex::SceneTestPeer::SetWholeWaveform(comp, false);
        comp.Render();
        const QImage detail = item.g_pd3dDevice->LastPresentedFrame();
        quavex::SceneTestPeer::SetWholeWaveform(comp, true);
        comp.Render();
        const QImage full = item.g_pd3dDevice->LastPresentedFrame();
        quavex::SceneTestPeer::SetWholeWaveform(comp, false);
        const quavextest::PixelDifference d = quavextest::CompareExactly(detail, full);
        worst.exact = std::max(worst.exact, d.share);
        worst.largest = std::max(worst.largest, d.largest);
        worst.lenient = std::max(worst.lenient, quavextest::DifferingShare(detail, full));
        if (shots) {
            detail.save(QString::fromStdString((shotDir / (name + "-" + v.name + "-detail.png")).string()));
            full.save(QString::fromStdString((shotDir / (name + "-" + v.name + "-full.png")).string()));
        }
    }
    comp.StreamClose(0);
    comp.SetShowSelection(true);
    comp.SetShowCursor(true);
    comp.SetSampleFFT(true);
    comp.SetShowSubsongs(true);
    return worst;
}

// Screenshots of the 1-hour stream in both display types at a narrow and a wide panel: the 8th
// turned frame of the start-up turn and the second frame after it (scene-shots/turn-*.png).
void TurnShots(Host& host, const std::string& wav, const fs::path& shotDir)
{
    quavex::TQuavex& comp = *host.comp;
    const std::vector<uint8_t> cache = Cache(3600 * 44100 / 512);
    comp.SetOnNeedSESC([&](QObject*, uint32_t Index) { comp.Streams().Index[Index].SampleCache = cache; });
    for (const int width : {200, 1900}) {
        host.SetWidth(width);
        for (const quavex::TSampleDisplayType type : {quavex::sdRectangles, quavex::sdLines}) {
            const std::string name = "turn-" + std::to_string(width) + (type == quavex::sdLines ? "-lines" : "-rectangles");
            comp.SetSampleDisplayType(type);
            comp.SetSampleAnim(true);
            comp.SetActiveIndex(0);
            comp.StreamOpen(quavex::toolkit::Utf8ToUnicode(wav), 0, 0);
            WaitUntilShown(comp);
            Item(comp).g_pd3dDevice->SetFrameCapture(true);
            const auto save = [&](const char* suffix) {
                Item(comp).g_pd3dDevice->LastPresentedFrame().save(
                    QString::fromStdString((shotDir / (name + suffix)).string()));
            };
            for (int frame = 0; Item(comp).StartupAnim; ++frame) {
                comp.Render();
                if (frame == 7)
                    save("-during.png");
            }
            comp.Render();
            comp.Render();
            save("-after.png");
            comp.StreamClose(0);
        }
    }
    comp.SetOnNeedSESC(nullptr);
    comp.SetSampleDisplayType(quavex::sdRectangles);
    host.SetWidth(683);
}

// only: when not empty, just the stream and type whose "name type" contains it (for profiling one).
void SceneTimes(Host& host, const std::string& wav, const fs::path& shotDir, const std::string& only)
{
    quavex::TQuavex& comp = *host.comp;
    struct Stream {
        const char* name;
        size_t points;  // blocks of 512 sample frames at 44.1 kHz
        double goal;    // ms
    };
    for (const int width : {683, 200, 1900}) {
        host.SetWidth(width);
        std::printf("Frames at a panel of %d x 263%s:\n", width, width == 683 ? " (the demo's)" : "");
        for (const Stream s : {Stream{"3 minutes", 180 * 44100 / 512, 4.0}, Stream{"1 hour", 3600 * 44100 / 512, 16.0}}) {
            for (const quavex::TSampleDisplayType type : {quavex::sdRectangles, quavex::sdLines}) {
                const char* typeName = type == quavex::sdLines ? "lines" : "rectangles";
                const std::string row = std::to_string(width) + "px " + s.name + " " + typeName;
                if (row.find(only) == std::string::npos)
                    continue;
                const std::vector<uint8_t> cache = Cache(s.points);
                comp.SetOnNeedSESC([&](QObject*, uint32_t Index) { comp.Streams().Index[Index].SampleCache = cache; });
                comp.SetSampleDisplayType(type);
                FrameTimes(comp, wav, s.name, typeName, s.goal);
                const bool hour = s.points > 100000;
                const Difference d = PixelShare(comp, wav, hour, shotDir,
                                                std::to_string(width) + (hour ? "-hour-" : "-minutes-") + typeName);
                std::printf("  %-9s %-10s pixels differing from the full geometry (worst of 5 views): %.4f %% (at most "
                            "%d levels; %.4f %% with an edge moved by one column)\n",
                            s.name, typeName, d.exact * 100.0, d.largest, d.lenient * 100.0);
            }
        }
    }
    host.SetWidth(683);
    comp.SetOnNeedSESC(nullptr);
    comp.SetSampleDisplayType(quavex::sdRectangles);
}

// StreamOpen to the first presented frame (the frame InitD3D draws when the slot is active).
// cpuMs: the processor time the process spent meanwhile.
double OpenToFirstFrame(quavex::TQuavex& comp, const std::string& file, double* cpuMs = nullptr)
{
    comp.SetActiveIndex(0);
    const auto t0 = Clock::now();
    const double cpu0 = CpuMs();
    comp.StreamOpen(quavex::toolkit::Utf8ToUnicode(file), 0, 0);
    const auto& item = comp.Streams().Index[0];
    const bool presented = item.g_pd3dDevice && item.g_pd3dDevice->PresentCount() > 0;
    const double ms = Ms(Clock::now() - t0);
    if (cpuMs)
        *cpuMs = CpuMs() - cpu0;
    comp.StreamClose(0);
    return presented ? ms : -1.0;
}

void OpenTimes(Host& host, const fs::path& dir)
{
    quavex::TQuavex& comp = *host.comp;
    comp.SetSampleAnim(false);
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
    comp.StreamOpen(quavex::toolkit::Utf8ToUnicode(stored), 0, 0);
    comp.StreamClose(0);
    comp.SetWriteSESC(false);
    comp.SetAlwaysWriteSESC(false);
    // The surface stays when a stream closes: shown once, it is on screen for every open below.
    comp.StreamOpen(quavex::toolkit::Utf8ToUnicode(stored), 0, 0);
    WaitUntilShown(comp);
    comp.StreamClose(0);

    std::vector<double> withCache, withCacheCpu, computing;
    for (int i = 0; i < 9; ++i) {
        double cpu = 0;
        withCache.push_back(OpenToFirstFrame(comp, stored, &cpu));
        withCacheCpu.push_back(cpu);
    }
    // Of the open: the device with its first frame (InitD3D again on the open stream).
    std::vector<double> device, deviceCpu;
    comp.StreamOpen(quavex::toolkit::Utf8ToUnicode(stored), 0, 0);
    for (int i = 0; i < 9; ++i) {
        const auto t0 = Clock::now();
        const double cpu0 = CpuMs();
        comp.InitD3D(0);
        device.push_back(Ms(Clock::now() - t0));
        deviceCpu.push_back(CpuMs() - cpu0);
    }
    comp.StreamClose(0);
    for (int i = 0; i < 3; ++i)
        computing.push_back(OpenToFirstFrame(comp, plain));
    const Summary a = Summarise(withCache), b = Summarise(computing);
    const bool met = a.median <= 30.0 && b.median / a.median >= 20.0;
    missed = missed || !met;
    std::printf("Open 3-minute MP3 to first frame: stored cache median %.1f ms (max %.1f; cpu median %.1f ms), "
                "computing the cache median %.1f ms (%.0f x); goal <= 30 ms and >= 20 x: %s\n",
                a.median, a.max, Summarise(withCacheCpu).median, b.median, b.median / a.median, met ? "met" : "MISSED");
    std::printf("  of the open with a stored cache, the device and its first frame (InitD3D): median %.1f ms (cpu %.1f "
                "ms)\n",
                Summarise(device).median, Summarise(deviceCpu).median);
}

}  // namespace

int main(int argc, char** argv)
{
    // The scene needs an X server: run under a virtual one when there is no display.
    if (!std::getenv("DISPLAY") && !std::getenv("QUAVEX_BENCH_XVFB")) {
        setenv("QUAVEX_BENCH_XVFB", "1", 1);
        std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                                const_cast<char*>("-screen 0 2048x800x24")};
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
    const fs::path shots = fs::read_symlink("/proc/self/exe").parent_path() / "scene-shots";
    std::error_code ignored;
    fs::create_directories(shots, ignored);
    {
        Host host;
        const std::string wav = (dir / "short.wav").string();
        Run("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 30 sine 440");
        // --open: only the open times; --shots: only the screenshots of the start-up turn at
        // 200 and 1,900 px; --only=TEXT: only the frames and pixels of the rows whose
        // "WIDTHpx stream type" (e.g. "683px 3 minutes lines") contains TEXT (for profiling them).
        const std::string option = argc < 2 ? "" : argv[1];
        const std::string onlyPrefix = "--only=";
        const bool only = option.starts_with(onlyPrefix);
        if (option == "--shots") {
            TurnShots(host, wav, shots);
        } else {
            if (option != "--open")
                SceneTimes(host, wav, shots, only ? option.substr(onlyPrefix.size()) : "");
            if (!only)
                OpenTimes(host, dir);
        }
        delete host.comp;
    }
    audio::Free();
    fs::remove_all(dir, ignored);
    std::printf("screenshots of the 1-hour waveform (detail and full geometry): %s\n", shots.c_str());
    return missed ? 1 : 0;
}
