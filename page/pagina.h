// The vocabulary of the page description, which the converter and its check
// mode write and check by and the renderer reads by: the paper names and
// their sizes, the orientation names, the printer language's dots and the
// margin its sequences are placed from, the x that asks for a centred text,
// and what of a barcode's content is drawn. Said once here, so the two
// programs cannot disagree. Owns nothing; keeps no state.
#pragma once

#include <string_view>

enum class Papel : char { Carta, A4 };

struct DefPapel {
    Papel papel;
    std::string_view nome;  // as the format file and the document name it
    double largura;         // in points (1/72 in), upright
    double altura;
};

// The paper named exactly `nome`, or null.
const DefPapel *AchaPapel(std::string_view nome);
const DefPapel &DadosDoPapel(Papel papel);
// A document says nothing of its paper: letter.
constexpr Papel kPapelInicial = Papel::Carta;

// The orientation names; upright is the start.
constexpr std::string_view kRetrato = "RETRATO";
constexpr std::string_view kPaisagem = "PAISAGEM";

// Points (the unit of the renderer's pages) to the inch, the unit of the
// format file and of the document's numbers.
constexpr double kPontosPorPolegada = 72;
// The printer language's dots to the inch, and the left margin in dots that
// the converter places its printer sequences from (a quarter of an inch).
constexpr int kDotsPorPolegada = 300;
constexpr int kMargemEsquerdaDots = 72;

// A font named with a C first is the fixed-pitch face, every character of
// it as wide as the font's size times kAvancoFixo (the face is metric
// compatible with the printers' Courier): a text of it measures what its
// length says, and the converter knows where it ends without the font.
constexpr double kAvancoFixo = 0.6;
constexpr bool FonteFixa(std::string_view fonte) {
    return fonte.starts_with('C');
}

// The x of a text, in inches, that asks for it centred on the page.
constexpr float kXCentrado = -1.0f;

// What of a barcode's content is drawn: up to its first blank.
constexpr std::string_view ConteudoDoCodigo(std::string_view conteudo) {
    return conteudo.substr(0, conteudo.find(' '));
}

// Whether the renderer draws a byte of a text: every byte but the C0
// control bytes and DEL. Bytes 0x80 to 0x9F, control bytes in ISO-8859-1,
// mean nothing in print and are drawn as the Windows-1252 characters there
// (the euro sign, dashes, curly quotes, S, Z and OE with caron...), as the
// support library's conversions map them.
constexpr bool Desenhavel(unsigned char c) {
    return c >= 0x20 && c != 0x7f;
}

// A control byte inside a barcode's content, which XML cannot carry, is
// written as the character reference of the private-use character
// kMarcaDeControle + the byte ("&#xE001;" for 0x01), and the renderer's
// reader takes it back as the byte: every kind refuses such content (a
// symbol drawn without the byte would scan as other content), with a warning
// and a grey frame, as the check mode warns of it.
constexpr unsigned kMarcaDeControle = 0xE000;
