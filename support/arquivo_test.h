// Scratch files for the tests of the file readers.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

// A file name of this test process's own under the test temporary folder:
// ctest runs each test in its own process, in parallel.
inline std::string CaminhoDeTeste(const std::string &prefixo, const std::string &extensao) {
    return ::testing::TempDir() + prefixo + std::to_string(::getpid()) + extensao;
}

// Writes `b` as the whole content of the file at `caminho`.
inline void GravaArquivo(const std::string &caminho, const Bytes &b) {
    FILE *f = std::fopen(caminho.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!b.empty()) {
        ASSERT_EQ(std::fwrite(b.data(), 1, b.size(), f), b.size());
    }
    std::fclose(f);
}
