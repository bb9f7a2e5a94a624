/*
 * Checks the reader of record files by writing small files byte by byte and opening them with
 * mf4_open. The fixture owns the path and the open handle, and Abre checks the header results
 * along with the position where reading will begin. The record tests then call mf4_read until it
 * returns -1, watching both the delivered bytes and the type 2 flag.
 */
#include <folimar/cm4.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/teste.h"

namespace {

class RecordFileTest : public ::testing::Test {
  protected:
    std::string caminho = CaminhoDeTeste("folimar_cm4_test_", ".mf4");
    FILE *fp = nullptr;

    // Runs after failed assertions too, so the file is closed and removed in either case.
    void TearDown() override {
        if (fp != nullptr) std::fclose(fp);
        std::remove(caminho.c_str());
    }

    void Grava(const Bytes &b) { GravaArquivo(caminho, b); }

    // The position tells the two cases apart: 128 after a header, 0 when the bytes read for the
    // check were given back.
    void Abre(int esperado_valor, char esperado_cabecalho, long esperada_posicao) {
        int valor = -1;
        char cabecalho = -1;
        ASSERT_EQ(mf4_open(caminho.c_str(), &fp, &valor, &cabecalho), 0);
        ASSERT_NE(fp, nullptr);
        EXPECT_EQ(valor, esperado_valor);
        EXPECT_EQ(cabecalho, esperado_cabecalho);
        EXPECT_EQ(std::ftell(fp), esperada_posicao);
    }
};

Bytes Cabecalho(Bytes assinatura) {
    // The 0xAA fill makes a value read from a wrong offset visible; bytes 54 to 57 hold 00 00 01
    // 00, big-endian 256.
    Bytes b(128, 0xAA);
    std::copy(assinatura.begin(), assinatura.end(), b.begin());
    b[54] = 0x00;
    b[55] = 0x00;
    b[56] = 0x01;
    b[57] = 0x00;
    return b;
}

TEST_F(RecordFileTest, HeaderWithEitherSignature) {
    Grava(Cabecalho({0x30, 0x7E, 0x00, 0x00}));
    Abre(256, 1, 128);
    // Closed here because the next Abre overwrites fp, and TearDown closes only the last handle.
    std::fclose(fp);
    Grava(Cabecalho({0x30, 0x00, 0x00, 0x7C}));
    Abre(256, 1, 128);
}

TEST_F(RecordFileTest, OtherFirstBytesMeanNoHeader) {
    Grava(Cabecalho({0x30, 0x7E, 0x00, 0x01}));
    Abre(0, 0, 0);
}

TEST_F(RecordFileTest, FileShorterThanAHeaderHasNone) {
    Bytes b = Cabecalho({0x30, 0x7E, 0x00, 0x00});
    // One byte short of 128: the matching signature alone is not enough.
    b.resize(127);
    Grava(b);
    Abre(0, 0, 0);
}

TEST_F(RecordFileTest, MissingFileCannotBeOpened) {
    int valor = -1;
    char cabecalho = -1;
    // Starts non-null so that the null result must have been written by mf4_open.
    FILE *aberto = stdin;
    EXPECT_EQ(mf4_open(caminho.c_str(), &aberto, &valor, &cabecalho), -1);
    EXPECT_EQ(aberto, nullptr);
    EXPECT_EQ(valor, 0);
    EXPECT_EQ(cabecalho, 0);
}

TEST_F(RecordFileTest, RecordsOfTypes4And2AreDeliveredAndOthersSkipped) {
    Bytes b = Cabecalho({0x30, 0x7E, 0x00, 0x00});
    const Bytes registros = {
        0x40, 0x05, 'h',  'e',  'l', 'l',  'o',  0xF1,  // type 4, five bytes, one of fill
        0x10, 0x03, 'x',  'y',  'z', 0xF1, 0xF2, 0xF3,  // type 1, skipped with three of fill
        0x20, 0x02, 'o',  'k',                          // type 2, no fill
        0xF0, 0x00, 0xF1, 0xF2,                         // type 15, empty, skipped
        0x4F, 0xFF,                                     // type 4, the longest, cut short
        'a',  'b',  'c',
    };
    b.insert(b.end(), registros.begin(), registros.end());
    Grava(b);
    Abre(256, 1, 128);

    // 4095 is the longest length the 12-bit field can state, so the buffer fits any record.
    std::vector<char> buf(4095, '#');
    char tipo2 = -1;
    ASSERT_EQ(mf4_read(fp, buf.data(), &tipo2), 0);
    EXPECT_EQ(std::string(buf.data(), 6), "hello#");
    EXPECT_EQ(tipo2, 0);

    ASSERT_EQ(mf4_read(fp, buf.data(), &tipo2), 0);
    // mf4_read adds no terminator and gives no length: "ok" replaces two bytes and the rest of
    // "hello" stays.
    EXPECT_EQ(std::string(buf.data(), 6), "okllo#");
    EXPECT_EQ(tipo2, 1);

    ASSERT_EQ(mf4_read(fp, buf.data(), &tipo2), 0);
    // The record states 4095 bytes but the file holds three; they are still delivered, and the end
    // is reported by the next call.
    EXPECT_EQ(std::string(buf.data(), 6), "abclo#");
    EXPECT_EQ(tipo2, 0);
    EXPECT_EQ(buf[4094], '#');

    EXPECT_EQ(mf4_read(fp, buf.data(), &tipo2), -1);
}

TEST_F(RecordFileTest, RecordsFromTheFirstByteWithoutAHeader) {
    Grava({0x20, 0x02, 'o', 'k', 0x40});  // a record header cut short ends the file
    Abre(0, 0, 0);
    char buf[4095];
    char tipo2 = 0;
    ASSERT_EQ(mf4_read(fp, buf, &tipo2), 0);
    EXPECT_EQ(std::string(buf, 2), "ok");
    EXPECT_EQ(tipo2, 1);
    EXPECT_EQ(mf4_read(fp, buf, &tipo2), -1);
}

TEST_F(RecordFileTest, SkippedRecordsClearTheType2Flag) {
    Grava({0x10, 0x00, 0x00, 0x00});
    Abre(0, 0, 0);
    char buf[4095];
    char tipo2 = 1;
    // The type 1 record is passed over within this call, which clears the flag before the end of
    // the file is met.
    EXPECT_EQ(mf4_read(fp, buf, &tipo2), -1);
    EXPECT_EQ(tipo2, 0);
}

}  // namespace
