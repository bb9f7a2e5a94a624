/*
 * Table-driven checks of the two lookups: tokens to symbologies, then contents to whether a
 * pattern results.
 */
#include "output/codbar.h"

#include <gtest/gtest.h>

namespace {

TEST(CodBar, KindTokensInAnyCase) {
    // "I2" cuts a real token short and "C1288" extends one, so matching by prefix in either
    // direction would fail.
    const struct {
        const char *tipo;
        Simbologia esperada;
    } casos[] = {
        {"I25", Simbologia::I25},       {"i25", Simbologia::I25},    {"C128", Simbologia::Code128C},
        {"128c", Simbologia::Code128C}, {"C39", Simbologia::Code39}, {"39", Simbologia::Code39},
        {"", Simbologia::Nenhuma},      {"I2", Simbologia::Nenhuma}, {"C1288", Simbologia::Nenhuma},
        {"EAN13", Simbologia::Nenhuma},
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
        {Simbologia::Nenhuma, "1234", false},
    };
    for (const auto &c : casos) {
        unsigned char padrao[kPadraoCodBar];
        // Only the sign is compared: 0 and -1 both count as refused, and neither the exact module
        // count nor the bars in `padrao` are checked.
        EXPECT_EQ(PadraoDe(c.s, c.conteudo, padrao) > 0, c.codifica) << c.conteudo;
    }
}

}  // namespace
