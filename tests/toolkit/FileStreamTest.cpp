// SPDX-License-Identifier: LGPL-2.1-or-later
// The buffered file stream returns exactly the file's bytes whatever the mix of small reads,
// large reads and seeks (the buffer grows on sequential reads and is filled alongside large ones).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

#include "Streams.h"

using namespace quavex::toolkit;

TEST(FileStream, MixedReadsAndSeeksGiveTheFileBytes) {
    const auto path = std::filesystem::temp_directory_path() / ("filestream-" + std::to_string(::getpid()));
    std::vector<uint8_t> bytes(300000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>((i * 131) ^ (i >> 9));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    TFileStream file;
    ASSERT_TRUE(file.Open(path.string(), TFileMode::Read));
    ASSERT_EQ(file.Size(), static_cast<int64_t>(bytes.size()));
    std::mt19937 random(7);
    int64_t position = 0;
    for (int step = 0; step < 3000; ++step) {
        const unsigned kind = random() % 10;
        if (kind == 0) {
            position = random() % (bytes.size() + 100);
            ASSERT_EQ(file.Seek(position, TSeekOrigin::Beginning), position);
            continue;
        }
        // Mostly small reads (frame headers), sometimes large ones (payloads).
        const int64_t want = kind < 8 ? random() % 20 : random() % 150000;
        std::vector<uint8_t> got(static_cast<size_t>(want) + 1, 0xEE);
        const int64_t n = file.Read(got.data(), want);
        const int64_t expected = std::clamp<int64_t>(static_cast<int64_t>(bytes.size()) - position, 0, want);
        ASSERT_EQ(n, expected) << "step " << step;
        ASSERT_TRUE(std::equal(got.begin(), got.begin() + n, bytes.begin() + position)) << "step " << step;
        position += n;
        ASSERT_EQ(file.Position(), position);
    }
    file.Close();
    std::filesystem::remove(path);
}
