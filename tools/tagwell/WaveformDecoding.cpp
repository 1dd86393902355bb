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
// must not be unmapped under it.
ComputeWaveformFunction* LoadModule(std::string& error) {
    static ComputeWaveformFunction* function = nullptr;
    if (function) return function;
    void* handle = nullptr;
    const std::filesystem::path folder = ExecutableFolder();
    if (!folder.empty()) handle = ::dlopen((folder / kDecodingModuleName).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) handle = ::dlopen(kDecodingModuleName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* message = ::dlerror();
        error = message ? message : "the decoding module cannot be loaded";
        return nullptr;
    }
    function = reinterpret_cast<ComputeWaveformFunction*>(::dlsym(handle, kComputeWaveformSymbol));
    if (!function) error = std::string("the decoding module has no ") + kComputeWaveformSymbol;
    return function;
}

}  // namespace

bool ComputeWaveform(const std::u16string& file, const std::function<void(int percent)>& progress,
                     DecodedWaveform& result, std::string& error) {
    ComputeWaveformFunction* compute = LoadModule(error);
    if (!compute) return false;
    compute(file, progress, result);
    return true;
}

}  // namespace tagwell::cli
