#include <folimar/bmp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/teste.h"

namespace {

void Poe32(Bytes &b, size_t em, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[em + i] = static_cast<unsigned char>(v >> (8 * i));
}

// A BMP file header and a 40-byte info header (the loader reads only their
// first 26 bytes), a two-entry colour table, then `pixels` at offset 62.
Bytes Bmp(int32_t largura, int32_t altura, const Bytes &pixels, uint32_t tamanho = 0) {
    Bytes b(62 + pixels.size(), 0);
    b[0] = 'B';
    b[1] = 'M';
    Poe32(b, 2, tamanho != 0 ? tamanho : static_cast<uint32_t>(62 + pixels.size()));
    Poe32(b, 10, 62);
    Poe32(b, 14, 40);
    Poe32(b, 18, static_cast<uint32_t>(largura));
    Poe32(b, 22, static_cast<uint32_t>(altura));
    b[26] = 1;  // planes
    b[28] = 1;  // bits per pixel
    std::copy(pixels.begin(), pixels.end(), b.begin() + 62);
    return b;
}

class BmpTest : public ::testing::Test {
  protected:
    std::string caminho = CaminhoDeTeste("folimar_bmp_test_", ".bmp");

    void TearDown() override { std::remove(caminho.c_str()); }

    void Grava(const Bytes &b) { GravaArquivo(caminho, b); }

    // Loads the file and expects null with the outputs untouched.
    void EsperaRecusa() {
        int w = -7, h = -7, r = -7;
        EXPECT_EQ(CarregaBitmap(caminho.c_str(), &w, &h, &r), nullptr);
        EXPECT_EQ(w, -7);
        EXPECT_EQ(h, -7);
        EXPECT_EQ(r, -7);
    }
};

TEST_F(BmpTest, RowsComeTopDown) {
    Grava(Bmp(32, 2, {1, 2, 3, 4, 5, 6, 7, 8}));
    int w = 0, h = 0, r = 0;
    unsigned char *p = CarregaBitmap(caminho.c_str(), &w, &h, &r);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(r, 4);
    EXPECT_EQ(Bytes(p, p + 8), (Bytes{5, 6, 7, 8, 1, 2, 3, 4}));
    std::free(p);
}

TEST_F(BmpTest, RowLengthIsTheWidthInWholeWords) {
    const struct {
        int linha, largura, bytes;
    } casos[] = {{1, 1, 4}, {2, 32, 4}, {3, 33, 8}, {4, 48, 8}, {5, 64, 8}, {6, 65, 12}};
    for (const auto &c : casos) {
        SCOPED_TRACE("row " + std::to_string(c.linha));
        Bytes pixels(3 * c.bytes);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<unsigned char>(i);
        Grava(Bmp(c.largura, 3, pixels));
        int w = 0, h = 0, r = 0;
        unsigned char *p = CarregaBitmap(caminho.c_str(), &w, &h, &r);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(r, c.bytes);
        EXPECT_EQ(Bytes(p, p + c.bytes), Bytes(pixels.end() - c.bytes, pixels.end()));
        std::free(p);
    }
}

TEST_F(BmpTest, HeightIsReportedAsStored) {
    // The pixel data size alone sets the number of rows.
    Grava(Bmp(8, -5, {9, 9, 9, 9}));
    int w = 0, h = 0, r = 0;
    unsigned char *p = CarregaBitmap(caminho.c_str(), &w, &h, &r);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(h, -5);
    std::free(p);
}

TEST_F(BmpTest, BytesAfterThePixelDataAreIgnored) {
    Bytes b = Bmp(32, 1, {1, 2, 3, 4});
    b.push_back(0xEE);
    Grava(b);
    int w = 0, h = 0, r = 0;
    unsigned char *p = CarregaBitmap(caminho.c_str(), &w, &h, &r);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Bytes(p, p + 4), (Bytes{1, 2, 3, 4}));
    std::free(p);
}

TEST_F(BmpTest, MissingFileGivesNullAndKeepsTheOutputs) {
    EsperaRecusa();
}

TEST_F(BmpTest, WidthBelowOneIsRefused) {
    Grava(Bmp(0, 1, {1, 2, 3, 4}));
    EsperaRecusa();
    Grava(Bmp(-32, 1, {1, 2, 3, 4}));
    EsperaRecusa();
}

TEST_F(BmpTest, PixelDataThatAreNotWholeRowsAreRefused) {
    Grava(Bmp(32, 1, {1, 2, 3, 4, 5, 6}));  // a row and a half
    EsperaRecusa();
    Grava(Bmp(32, 1, {}));  // no row
    EsperaRecusa();
    Grava(Bmp(32, 1, {1, 2, 3, 4}, 30));  // file size below the data offset
    EsperaRecusa();
}

TEST_F(BmpTest, FileShorterThanItsFieldsIsRefused) {
    Bytes b = Bmp(32, 2, {1, 2, 3, 4, 5, 6, 7, 8});
    b.resize(b.size() - 1);  // a byte of the pixel data missing
    Grava(b);
    EsperaRecusa();
    Grava(Bmp(32, 1, {1, 2, 3, 4}, 0xFFFFFFF0u));  // claims nearly 4 GiB
    EsperaRecusa();
    b.resize(20);  // cut inside the header fields
    Grava(b);
    EsperaRecusa();
    Grava({});
    EsperaRecusa();
}

}  // namespace
