#include "page/codbar.h"

#include <gtest/gtest.h>

namespace {

TEST(CodBar, KindTokensInAnyCase) {
    const struct {
        const char *tipo;
        Simbologia esperada;
    } casos[] = {
        {"I25", Simbologia::I25},       {"i25", Simbologia::I25},
        {"25", Simbologia::I25},        {"itf", Simbologia::I25},
        {"2of5", Simbologia::I25},      {"I2OF5", Simbologia::I25},
        {"C128", Simbologia::Code128C}, {"128", Simbologia::Code128C},
        {"128c", Simbologia::Code128C}, {"Code128", Simbologia::Code128C},
        {"C39", Simbologia::Code39},    {"39", Simbologia::Code39},
        {"code39", Simbologia::Code39}, {"", Simbologia::Nenhuma},
        {"I2", Simbologia::Nenhuma},    {"C1288", Simbologia::Nenhuma},
        {"EAN13", Simbologia::Nenhuma}, {"CODE 39", Simbologia::Nenhuma},
        {"I25 ", Simbologia::Nenhuma},  {"2OF5I", Simbologia::Nenhuma},
    };
    for (const auto &c : casos)
        EXPECT_EQ(SimbologiaDe(c.tipo), c.esperada) << c.tipo;
}

TEST(CodBar, WhatEachSymbologyEncodes) {
    const struct {
        Simbologia s;
        const char *conteudo;
        bool codifica;
    } casos[] = {
        {Simbologia::I25, "1234", true},      {Simbologia::I25, "123", false},
        {Simbologia::I25, "12a4", false},     {Simbologia::Code128C, "1234", true},
        {Simbologia::Code128C, "123", false}, {Simbologia::Code128C, "AB", false},
        {Simbologia::Code39, "ABC-1", false}, {Simbologia::Code39, "ABC1", true},
        {Simbologia::Code39, "A*B", false},   {Simbologia::Code39, "*", false},
        {Simbologia::Nenhuma, "1234", false},
    };
    for (const auto &c : casos) {
        unsigned char padrao[kPadraoCodBar];
        EXPECT_EQ(PadraoDe(c.s, c.conteudo, padrao) > 0, c.codifica) << c.conteudo;
    }
}

// The renderer draws a symbol part by part: every part must end with a
// space, and the parts must cover the pattern exactly.
TEST(CodBar, PartsEndWithASpaceAndCoverThePattern) {
    const struct {
        Simbologia s;
        const char *conteudo;
    } casos[] = {
        {Simbologia::I25, ""},      {Simbologia::I25, "0123456789"},
        {Simbologia::Code128C, ""}, {Simbologia::Code128C, "0099426517"},
        {Simbologia::Code39, ""},   {Simbologia::Code39, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
    };
    for (const auto &c : casos) {
        unsigned char padrao[kPadraoCodBar];
        const int modulos = PadraoDe(c.s, c.conteudo, padrao);
        const PartesCodBar p = PartesDe(c.s);
        ASSERT_GT(modulos, 0) << c.conteudo;
        ASSERT_EQ((modulos - p.inicio - p.fim) % p.caractere, 0) << c.conteudo;
        auto espaco = [&](int m) { return (padrao[m / 8] & (0x80 >> (m % 8))) == 0; };
        for (int fim = p.inicio; fim < modulos - p.fim; fim += p.caractere) {
            if (fim > 0) {
                EXPECT_TRUE(espaco(fim - 1)) << c.conteudo << " module " << fim - 1;
            }
        }
        EXPECT_TRUE(espaco(modulos - p.fim - 1)) << c.conteudo;
    }
}

}  // namespace
