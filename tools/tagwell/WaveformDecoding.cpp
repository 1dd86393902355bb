// SPDX-License-Identifier: LGPL-2.1-or-later
#include "WaveformDecoding.h"

#include <dlfcn.h>
#include <filesystem>
#include <system_error>

namespace tagwell::cli {

namespace {

// The folder of the running executable, empty when it cannot be told.
std::filesystem::path ExecutableFolder() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : self.parent_path();
}

// The module stays loaded until the process ends: the audio backend it brings keeps state that
// must not be unmapped under it. It is looked for beside the executable (the build tree), then in
// the installed tree's module folder (TAGWELL_MODULE_DIR, relative to the executable's folder),
// then on the loader's search path.
const DecodingFunctions* LoadModule(std::string& error) {
    void* handle = nullptr;
    const std::filesystem::path folder = ExecutableFolder();
    if (!folder.empty()) handle = ::dlopen((folder / kDecodingModuleName).c_str(), RTLD_NOW | RTLD_LOCAL);
#ifdef TAGWELL_MODULE_DIR
    if (!handle && !folder.empty())
        handle = ::dlopen((folder / TAGWELL_MODULE_DIR / kDecodingModuleName).c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
    if (!handle) handle = ::dlopen(kDecodingModuleName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* message = ::dlerror();
        error = std::string("the audio decoding cannot be loaded: ") +
                (message ? message : "the decoding module cannot be loaded");
        return nullptr;
    }
    auto* entry = reinterpret_cast<DecodingEntryPoint*>(::dlsym(handle, kDecodingSymbol));
    if (!entry) {
        error = std::string("the audio decoding cannot be loaded: the decoding module has no ") + kDecodingSymbol;
        return nullptr;
    }
    return entry();
}

}  // namespace

TWaveformDecoder::TWaveformDecoder() : module_(LoadModule(error_)) {
    if (!module_) return;
    int engineError = 0;
    started_ = module_->start(engineError);
    if (!started_) error_ = "the audio engine could not start (error " + std::to_string(engineError) + ")";
}

TWaveformDecoder::~TWaveformDecoder() {
    if (started_) module_->stop();
}

DecodedWaveform TWaveformDecoder::Compute(const std::u16string& file, const std::function<void(int percent)>& progress,
                                          const std::atomic<bool>* cancel) const {
    DecodedWaveform result;
    if (started_) module_->compute(file, progress, cancel, result);
    return result;
}

WaveformPlan TWaveformDecoder::Plan(const std::u16string& file) const {
    WaveformPlan plan;
    if (started_) module_->plan(file, plan);
    return plan;
}

}  // namespace tagwell::cli
