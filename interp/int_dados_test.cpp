// The page-file reader: line reading, pages, sections and captured variables.

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/teste.h"
#include "interp/int.h"
#include "interp/int_priv.h"

namespace {

// A page file with the given bytes, opened for the reader and positioned on
// its first page.
class Leitor : public ::testing::Test {
  protected:
    // A test may call this again for each case of its table. AbreDados closes the file left open
    // by the previous case, and ZeraLeitor clears section positions, variables and flags, so no
    // case sees another's state. A failed ASSERT here leaves only this helper; the calling test
    // runs on.
    void Abre(const std::string &conteudo) {
        arquivos_.RemoveTodos();
        caminho_ = arquivos_.Novo(conteudo, "int_dados_");
        ASSERT_EQ(AbreDados(in, caminho_.c_str()), 0);
        ZeraLeitor(in);
        ASSERT_EQ(PrimeiraPagina(in), 0);
    }
    // The field starts with text so that a read which left it untouched would show. The result of
    // LeDados is dropped, so an empty line and a read that found no line both give ""; tests that
    // must tell them apart call LeDados themselves.
    std::string Campo(int secao) {
        std::string campo = "lixo";
        LeDados(in, secao, campo);
        return campo;
    }

    Interpretador in;
    ArquivosDeTeste arquivos_;
    std::string caminho_;
};

// The expected outcome of one readline call. A result of 1 means the end of the file was met,
// which can come together with text when the last line has no line feed.
struct Leitura {
    int resultado;
    std::string texto;
    int fimpag;
    int fimarq;
};

struct CasoReadline {
    const char *nome;
    std::string conteudo;
    std::vector<Leitura> leituras;  // flags as they stand after each call
};

// The flags are compared without being cleared between calls. readline sets them but does not
// reset them, so after ":X" ends the page the next read delivers "rest" with fimpag still 1.
TEST_F(Leitor, ReadlineFollowsTheByteRules) {
    // 300 bytes make a piece of 255 and one of 45, and the line feed is taken with the second
    // piece.
    const std::string longa(300, 'x');
    // Exactly one full piece: the read stops at the 255th byte and leaves the line feed, so the
    // next read returns an empty line before "z".
    const std::string cheia(255, 'y');
    const std::vector<CasoReadline> casos = {
        {"carriage returns are dropped",
         "a\rb\r\ncd\n",
         {{0, "ab", 0, 0}, {0, "cd", 0, 0}, {1, "", 0, 1}}},
        {"long lines come in pieces of 255",
         longa + "\n",
         {{0, longa.substr(0, 255), 0, 0}, {0, longa.substr(0, 45), 0, 0}, {1, "", 0, 1}}},
        {"a piece that fills up ends without reading on",
         cheia + "\nz\n",
         {{0, cheia, 0, 0}, {0, "", 0, 0}, {0, "z", 0, 0}}},
        {"a leading colon ends the page and eats the next byte",
         ":Xrest\n",
         {{0, "", 1, 0}, {0, "rest", 1, 0}}},
        {"a colon after carriage returns still leads", "\r\r:Xr\n", {{0, "", 1, 0}}},
        {"a colon inside a line is text", "ab:c\n", {{0, "ab:c", 0, 0}}},
        {"a colon opening a piece ends the page",
         cheia + ":Xw\n",
         {{0, cheia, 0, 0}, {0, "", 1, 0}, {0, "w", 1, 0}}},
        {"a form feed mid-line ends the page, the text before it is left in the buffer",
         "A\fBC\n",
         {{0, "A", 1, 0}, {0, "C", 1, 0}}},
        {"a page-break line that ends the file ends the data",
         "abc\n\f\n",
         {{0, "abc", 0, 0}, {1, "", 1, 1}}},
        {"a form feed as the very last byte", "abc\n\f", {{0, "abc", 0, 0}, {1, "", 1, 1}}},
        {"an empty file", "", {{1, "", 0, 1}}},
    };
    for (const CasoReadline &caso : casos) {
        SCOPED_TRACE(caso.nome);
        Abre(caso.conteudo);
        for (size_t i = 0; i < caso.leituras.size(); ++i) {
            SCOPED_TRACE("read " + std::to_string(i + 1));
            // One byte more than the longest piece, for the terminating NUL.
            char linha[kLinhaDados + 1];
            const Leitura &l = caso.leituras[i];
            EXPECT_EQ(readline(in, linha), l.resultado);
            EXPECT_EQ(std::string(linha), l.texto);
            EXPECT_EQ(in.dados.fimpag, l.fimpag);
            EXPECT_EQ(in.dados.fimarq, l.fimarq);
        }
    }
}

// readline as the byte rules state it, over a string: what it returns, the
// line, and the two flags, from position `pos` on.
Leitura ReadlineDeReferencia(const std::string &dados, size_t &pos) {
    // The flags start at 0 on each call, unlike the reader's, which stay set until cleared. A
    // caller that compares the two must clear the reader's first.
    Leitura r{0, "", 0, 0};
    for (;;) {
        // Text gathered before the end is kept: "ab" with no line feed gives the result 1, the
        // text "ab" and fimarq 1.
        if (pos == dados.size()) {
            r.resultado = 1;
            r.fimarq = 1;
            return r;
        }
        const char c = dados[pos++];
        // A dropped carriage return does not count towards the 255 bytes, nor does it stop a colon
        // after it from being the first character of the line.
        if (c == '\r') continue;
        if (c == '\f' || (c == ':' && r.texto.empty())) {
            r.fimpag = 1;
            // The byte after a page end is swallowed whatever it is. The test on pos covers a page
            // end that is the last byte, so "\f" and "\f\n" at the end of the data give the same
            // result.
            if (pos < dados.size()) ++pos;
            if (pos == dados.size()) {
                r.resultado = 1;
                r.fimarq = 1;
            }
            return r;
        }
        if (c == '\n') return r;
        r.texto += c;
        // The piece ends without a look at the byte after it. A line feed there becomes an empty
        // line on the next call, and a colon there opens a new piece and so ends the page.
        if (r.texto.size() == 255) return r;
    }
}

TEST_F(Leitor, ReadlineAgreesWithTheByteRulesOverAFileOfManyBuffers) {
    // Pseudo-random lines of every length from 0 to 300, with carriage
    // returns, colons, form feeds and NUL bytes here and there, over far more
    // than any read buffer holds: every kind of line falls across a buffer
    // boundary somewhere.
    std::string dados;
    // A fixed seed gives the same file on every run, so a failing call number can be reproduced.
    // The unsigned arithmetic wraps by definition, and the shift drops the low bits, which repeat
    // with a short period in a generator of this kind.
    uint32_t x = 12345;
    auto proximo = [&x] {
        x = x * 1103515245u + 12345u;
        return x >> 8;
    };
    while (dados.size() < 300000) {
        // Lengths run from 0 to 300, so some lines pass the 255 bytes of a piece and come back in
        // two reads.
        const size_t n = proximo() % 301;
        for (size_t i = 0; i < n; ++i) {
            // Each special byte comes up about once in a thousand, rare enough that many lines
            // still take the reader's whole-line path while others fall back to reading byte by
            // byte.
            const uint32_t r = proximo() % 1000;
            dados += r == 0   ? '\r'
                     : r == 1 ? ':'
                     : r == 2 ? '\f'
                     : r == 3 ? '\0'
                              : static_cast<char>('a' + r % 26);
        }
        dados += proximo() % 10 == 0 ? "\r\n" : "\n";
    }
    Abre(dados);
    size_t pos = 0;
    char linha[kLinhaDados + 1];
    for (int chamada = 0;; ++chamada) {
        const Leitura esperada = ReadlineDeReferencia(dados, pos);
        // Cleared before each call to match the reference, which reports just what one call sets.
        // readline itself does not look at the flags, so it reads on across page ends through the
        // whole file.
        in.dados.fimpag = 0;
        in.dados.fimarq = 0;
        const int r = readline(in, linha);
        ASSERT_EQ(r, esperada.resultado) << "call " << chamada;
        // Compared over the bytes stored, NUL bytes included.
        ASSERT_EQ(std::string(linha, esperada.texto.size()), esperada.texto) << "call " << chamada;
        // The terminator must stand right after the expected bytes. Since the line may hold NUL
        // bytes of its own, this also catches a line that came out longer than expected.
        ASSERT_EQ(linha[esperada.texto.size()], '\0') << "call " << chamada;
        ASSERT_EQ(in.dados.fimpag, esperada.fimpag) << "call " << chamada;
        ASSERT_EQ(in.dados.fimarq, esperada.fimarq) << "call " << chamada;
        // The reference returns 1 only once pos has reached the end of the data, so the loop
        // cannot stop early with both sides in agreement.
        if (r == 1) break;
    }
}

TEST_F(Leitor, WalksPagesAndNeverOpensAnEmptyOneAtTheEnd) {
    Abre("p1\n\f\np2a\np2b\n\f\np3\n\f\n");
    EXPECT_EQ(Campo(0), "p1");
    // Only "p1" was read, so ProximaPagina reads on to the form feed at offset 3, takes the line
    // feed at 4 and records 5 as the page start.
    ASSERT_EQ(ProximaPagina(in), 0);
    EXPECT_EQ(in.dados.pag, 5);
    EXPECT_EQ(Campo(0), "p2a");
    // The unread "p2b" is skipped on the way to the page end at offsets 13 and 14, which puts the
    // third page at 15.
    ASSERT_EQ(ProximaPagina(in), 0);
    EXPECT_EQ(in.dados.pag, 15);
    // Read up to the page end: the next page starts where the file stands.
    EXPECT_EQ(Campo(0), "p3");
    // The page break is the last thing in the file. After it the position equals the file size, so
    // the read sets fimarq as well as fimpag, and no empty fourth page is opened.
    EXPECT_EQ(Campo(0), "");
    EXPECT_EQ(in.dados.fimarq, 1);
    EXPECT_EQ(ProximaPagina(in), -1);
}

TEST_F(Leitor, PageWithoutFormFeedIsTheOnlyPage) {
    Abre("a\nb\n");
    EXPECT_EQ(ProximaPagina(in), -1);
}

TEST_F(Leitor, PageReadToItsEndContinuesAtTheFilePosition) {
    Abre("a\n\f\nb\n\f\nc\n");
    EXPECT_EQ(Campo(0), "a");
    EXPECT_EQ(Campo(0), "");  // the page end
    EXPECT_EQ(in.dados.fimpag, 1);
    // With fimpag already set the file stands at "b", and ProximaPagina must not search for
    // another page end; doing so would skip that page whole.
    ASSERT_EQ(ProximaPagina(in), 0);
    EXPECT_EQ(in.dados.fimpag, 0);
    EXPECT_EQ(Campo(0), "b");
    ASSERT_EQ(ProximaPagina(in), 0);
    EXPECT_EQ(Campo(0), "c");
    EXPECT_EQ(ProximaPagina(in), -1);
}

TEST_F(Leitor, ColonAndFormFeedPageEndsDiscardTheByteAfterThem) {
    Abre("a\n:Xb\nA\fBc\n");
    EXPECT_EQ(Campo(0), "a");
    // The second page starts at offset 4, after ":X". The third starts at 9: "A" belongs to the
    // page that the form feed ends, and "B" is the byte discarded after it.
    ASSERT_EQ(ProximaPagina(in), 0);
    EXPECT_EQ(Campo(0), "b");
    ASSERT_EQ(ProximaPagina(in), 0);
    EXPECT_EQ(Campo(0), "c");
}

TEST_F(Leitor, RepetePaginaGoesBackToThePageStart) {
    Abre("p1\n\f\n.secao 1\nx\ny\n");
    ASSERT_EQ(ProximaPagina(in), 0);
    EXPECT_EQ(Campo(1), "x");
    SetaVar(in, "abc", "v:1:3");
    // Going back forgets the variables and the section positions along with the file position.
    // Section 1 is searched for again from offset 5, so its first line "x" is delivered a second
    // time.
    ASSERT_EQ(RepetePagina(in), 0);
    std::string valor;
    LeVar(in, "v", valor);
    EXPECT_EQ(valor, "");
    EXPECT_EQ(Campo(1), "x");
    EXPECT_EQ(Campo(1), "y");
}

// With no file open PrimeiraPagina still returns 0, so a page loop makes one pass with empty
// fields before ProximaPagina ends it.
TEST_F(Leitor, WithoutPageFileThereIsOnePageWithoutData) {
    FechaDados(in);
    ZeraLeitor(in);
    EXPECT_EQ(PrimeiraPagina(in), 0);
    EXPECT_EQ(Campo(0), "");
    EXPECT_EQ(Campo(1), "");
    EXPECT_EQ(ProximaPagina(in), -1);
}

struct CasoSecao {
    const char *nome;
    std::string conteudo;
    std::vector<std::pair<int, std::string>> leituras;  // section, field
};

TEST_F(Leitor, SectionsDeliverTheirLinesInOrder) {
    // Section 2 holds an empty line between "c" and "d", so in these cases an empty field for it
    // may be a real line and not the section's end.
    const std::string tres = ".secao 1\na\nb\n.secao 2\nc\n\nd\n.secao 3\ne\n";
    const std::vector<CasoSecao> casos = {
        {"sections read in turn",
         tres,
         {{1, "a"}, {2, "c"}, {1, "b"}, {3, "e"}, {2, ""}, {2, "d"}}},
        {"an exhausted section stays empty", tres, {{1, "a"}, {1, "b"}, {1, ""}, {1, ""}}},
        // A table shorter than its reads: the read that finds section 1
        // exhausted leaves the header of 2 where the search for it looks.
        {"a short table leaves the next header unread",
         tres,
         {{1, "a"}, {1, "b"}, {1, ""}, {1, ""}, {2, "c"}, {3, "e"}}},
        {"section 0 after a section's end delivers the line that ended it",
         tres,
         {{1, "a"}, {1, "b"}, {1, ""}, {0, ".secao 2"}, {0, "c"}}},
        {"a data line that begins with a full stop ends its section, unread",
         ".secao 1\na\n.5 kg\n.secao 2\nc\n",
         {{1, "a"}, {1, ""}, {2, "c"}, {1, ""}}},
        {"a piece that begins with a full stop ends its section",
         ".secao 1\n" + std::string(255, 'q') + ".x\n.secao 2\nc\n",
         {{1, std::string(255, 'q')}, {1, ""}, {0, ".x"}, {2, "c"}}},
        {"a search starts where the last read left the file", tres, {{3, "e"}, {1, ""}, {2, ""}}},
        {"the header of section 12 satisfies section 1", ".secao 12\nx\n.secao 1\ny\n", {{1, "x"}}},
        {"text after the section number is allowed", ".secao 2 TOTAIS\nt\n", {{2, "t"}}},
        {"section 0 reads the next line, headers included",
         ".secao 1\na\n.b\n",
         {{0, ".secao 1"}, {0, "a"}, {0, ".b"}}},
        {"section 0 goes on after the last line read", tres, {{2, "c"}, {0, ""}, {0, "d"}}},
        {"sections above 32 are empty", ".secao 33\nz\n", {{33, ""}, {0, ".secao 33"}}},
        {"a negative section reads sequentially", "a\nb\n", {{-4, "a"}, {-1, "b"}}},
        {"a section cut in pieces",
         ".secao 1\n" + std::string(300, 'q') + "\n",
         {{1, std::string(255, 'q')}, {1, std::string(45, 'q')}, {1, ""}}},
        // A numbered section that runs into the page end, or whose header is
        // not on the page, is used up there, and the other sections go on.
        {"reading a section past the page end leaves the other sections their lines",
         ".secao 1\na\nb\n.secao 2\nc\n\f\n.secao 1\nz\n",
         {{1, "a"}, {2, "c"}, {2, ""}, {2, ""}, {1, "b"}, {1, ""}, {0, ".secao 2"}}},
        {"a section missing from the page is not taken from the next one",
         ".secao 1\na\nb\n\f\n.secao 2\nz\n",
         {{1, "a"}, {2, ""}, {1, "b"}, {2, ""}, {0, ""}, {0, ""}}},
        {"an empty last section",
         ".secao 1\na\nb\n.secao 7\n\f\nnext\n",
         {{1, "a"}, {7, ""}, {1, "b"}}},
        {"a section missing from the file's last page",
         ".secao 1\na\nb\n",
         {{1, "a"}, {7, ""}, {1, "b"}, {0, ""}}},
        {"section 0 that meets the page end ends the page for every section",
         ".secao 1\na\nb\n\f\nz\n",
         {{1, "a"}, {0, "b"}, {0, ""}, {1, ""}}},
    };
    for (const CasoSecao &caso : casos) {
        SCOPED_TRACE(caso.nome);
        Abre(caso.conteudo);
        for (size_t i = 0; i < caso.leituras.size(); ++i) {
            SCOPED_TRACE("read " + std::to_string(i + 1));
            // The order of the reads is part of each case, because the sections share one file
            // position. Reading section 3 first leaves the file after "e", so the later searches
            // for 1 and 2 do not find their headers.
            EXPECT_EQ(Campo(caso.leituras[i].first), caso.leituras[i].second);
        }
    }
}

TEST_F(Leitor, HeaderSearchStopsAtThePageEndWhereTheNextPageBegins) {
    Abre(".secao 1\na\n\f\n.secao 2\nz\n");
    EXPECT_EQ(Campo(1), "a");
    std::string campo;
    // The search starts at offset 11, right after "a", and meets the page break there. The read is
    // then undone: the file returns to 11 and section 2 is marked with -1, so the next read of it
    // gives Nada without searching.
    EXPECT_EQ(LeDados(in, 2, campo), LidoDaSecao::SemCabecalho);
    // The file is where it stood, and the page is not ended.
    EXPECT_EQ(PosicaoDados(in), 11);
    EXPECT_EQ(in.dados.fimpag, 0);
    EXPECT_EQ(in.dados.fimarq, 0);
    EXPECT_EQ(in.dados.secoes[1], -1);
    EXPECT_EQ(LeDados(in, 2, campo), LidoDaSecao::Nada);
    ASSERT_EQ(ProximaPagina(in), 0);
    EXPECT_EQ(in.dados.pag, 13);
    // ProximaPagina sets the positions back to 0, so the -1 from the first page does not hide
    // section 2 here.
    EXPECT_EQ(Campo(2), "z");
}

TEST_F(Leitor, WhatAReadOfASectionFound) {
    Abre(".secao 1\na\n.secao 2\n.secao 3\nc\n.secao 4\n\f\nz\n");
    std::string campo;
    EXPECT_EQ(LeDados(in, 1, campo), LidoDaSecao::Linha);
    EXPECT_EQ(LeDados(in, 1, campo), LidoDaSecao::Ponto);
    // The header of 2 is followed at once by that of 3, which begins with a full stop. It is left
    // unread, so the next read can find it.
    EXPECT_EQ(LeDados(in, 2, campo), LidoDaSecao::Ponto);
    EXPECT_EQ(LeDados(in, 3, campo), LidoDaSecao::Linha);
    // The header was found by this same read, and the page ended before any line: that is Vazia.
    // The file goes back to just after "c", which is why section 0 can still deliver ".secao 4"
    // below.
    EXPECT_EQ(LeDados(in, 4, campo), LidoDaSecao::Vazia);
    EXPECT_EQ(LeDados(in, 3, campo), LidoDaSecao::Ponto);
    EXPECT_EQ(LeDados(in, 5, campo), LidoDaSecao::SemCabecalho);
    EXPECT_EQ(LeDados(in, 0, campo), LidoDaSecao::Linha);
    EXPECT_EQ(campo, ".secao 4");
    EXPECT_EQ(LeDados(in, 0, campo), LidoDaSecao::FimDaPagina);
    EXPECT_EQ(LeDados(in, 3, campo), LidoDaSecao::Nada);
}

// A read undone at the end of the file still tells the page loop that no
// page follows, without a second look (the debug log shows none).
TEST_F(Leitor, ASectionReadThatMetTheEndOfTheFileEndsThePages) {
    Abre(".secao 1\na\nb\n");
    EXPECT_EQ(Campo(1), "a");
    // The search for section 7 runs into the end of the file. fimarq is cleared when the read is
    // undone, but fim_do_arquivo_visto stays set, and ProximaPagina returns -1 from it.
    EXPECT_EQ(Campo(7), "");
    EXPECT_EQ(in.dados.fimarq, 0);
    EXPECT_EQ(Campo(1), "b");
    EXPECT_EQ(ProximaPagina(in), -1);
}

// The count of a table's lines reads ahead and puts everything back.
TEST_F(Leitor, CountingASectionsLinesLeavesTheReaderAsItWas) {
    Abre(".secao 1\na\n.secao 2\nx\ny\n\nz\n.secao 3\nt\n\f\n.secao 2\nw\n");
    EXPECT_EQ(Campo(1), "a");
    const long posicao = PosicaoDados(in);
    // The lines are "x", "y", the empty one and "z"; the header of section 3 stops the count.
    EXPECT_EQ(ContaLinhasDaSecao(in, 2, LONG_MAX), 4);
    EXPECT_EQ(ContaLinhasDaSecao(in, 2, 1), 1);
    EXPECT_EQ(PosicaoDados(in), posicao);
    // The count had to find the header, yet the saved position is back at 0, so the next read
    // searches for it again.
    EXPECT_EQ(in.dados.secoes[1], 0);
    EXPECT_EQ(Campo(2), "x");
    EXPECT_EQ(ContaLinhasDaSecao(in, 2, LONG_MAX), 3);
    EXPECT_EQ(Campo(2), "y");
    EXPECT_EQ(ContaLinhasDaSecao(in, 9, LONG_MAX), 0);
    EXPECT_EQ(ContaLinhasDaSecao(in, 3, LONG_MAX), 1);
    EXPECT_EQ(Campo(2), "");
    EXPECT_EQ(Campo(2), "z");
    EXPECT_EQ(Campo(3), "t");
    EXPECT_EQ(ContaLinhasDaSecao(in, 3, LONG_MAX), 0);
    // Section 0 meets the page end at once, which sets fimpag inside the count. Unless that flag
    // were put back, ProximaPagina would take the page as read and start the next one in the wrong
    // place.
    EXPECT_EQ(ContaLinhasDaSecao(in, 0, LONG_MAX), 0);
    EXPECT_EQ(in.dados.fimpag, 0);
    ASSERT_EQ(ProximaPagina(in), 0);
    EXPECT_EQ(Campo(2), "w");
}

TEST_F(Leitor, SavedPositionsReturnToEachSection) {
    Abre(".secao 1\na\nb\n.secao 2\nc\nd\n");
    EXPECT_EQ(Campo(1), "a");
    EXPECT_EQ(Campo(2), "c");
    // The header line takes 9 bytes and "a" with its line feed 2, so the next line of section 1
    // starts at 11.
    EXPECT_EQ(in.dados.secoes[0], 11);
    EXPECT_EQ(Campo(1), "b");
    EXPECT_EQ(Campo(2), "d");
    EXPECT_EQ(Campo(1), "");
    EXPECT_EQ(in.dados.secoes[0], -1);
}

TEST_F(Leitor, SectionPositionsAndVariablesLiveForOnePage) {
    Abre(".secao 1\na\n\f\n.secao 1\nb\n");
    EXPECT_EQ(Campo(1), "a");
    SetaVar(in, "valor", "v:1:5");
    ASSERT_EQ(ProximaPagina(in), 0);
    for (long s : in.dados.secoes)
        EXPECT_EQ(s, 0);
    std::string valor = "lixo";
    LeVar(in, "v", valor);
    EXPECT_EQ(valor, "");
    EXPECT_EQ(Campo(1), "b");
}

struct CasoCaptura {
    const char *spec;
    const char *valor;
};

TEST(Variaveis, CaptureSpecsCutTheLine) {
    Interpretador in;
    const std::string linha = "0123456789ABCDEF";  // 16 characters
    const std::vector<CasoCaptura> casos = {
        {"v:5:10", "456789ABCD"},
        {"v:15:10", "EF"},
        {"v:16:1", "F"},
        {"v:17:1", ""},
        {"v:30:5", ""},
        {"v:5:0", ""},
        {"v:1:16", "0123456789ABCDEF"},
        {"v: 3:2x", "23"},  // read like atoi
        {"v:0:3", ""},      // start below 1
        {"v:-2:3", ""},     // start below 1
        {"v:3:-1", ""},     // length below 1
        {"v:3", ""},        // no length reads as 0
        {"v", ""},          // neither start nor length
        {"v:3:2:9", "23"},  // the length stops at the third colon
        {"v:99999999999:2", ""},
        {"v:1:99999999999", "0123456789ABCDEF"},
    };
    for (const CasoCaptura &caso : casos) {
        SCOPED_TRACE(caso.spec);
        SetaVar(in, linha, caso.spec);
        // Var indexes the entries without a check, so the test must stop here if nothing was
        // captured.
        ASSERT_GE(NumeroDeVars(in), 1u);
        // An entry is the name padded with blanks to 20 characters, then the value. A capture that
        // cuts nothing still makes an entry, with an empty value.
        EXPECT_EQ(Var(in, 0), std::string("v") + std::string(19, ' ') + caso.valor);
        std::string valor = "lixo";
        LeVar(in, "v", valor);
        EXPECT_EQ(valor, caso.valor);
        // Each case must start with no variables: lookup returns the first match, so an earlier
        // "v" would hide the next one.
        ZeraLeitor(in);
    }
}

// Only as many characters as the requested name has are compared, in capture order. "nome"
// therefore finds the entry of "nomecompleto", and the two later captures named "nome" stay hidden
// behind it.
TEST(Variaveis, LookupMatchesOverTheRequestedLengthFirstCaptureFirst) {
    Interpretador in;
    SetaVar(in, "primeiro", "nomecompleto:1:8");
    SetaVar(in, "segundo", "nome:1:7");
    SetaVar(in, "terceiro", "nome:1:8");
    std::string valor;
    LeVar(in, "nome", valor);
    EXPECT_EQ(valor, "primeiro");  // a longer name that begins with it, captured first
    LeVar(in, "nomecompleto", valor);
    EXPECT_EQ(valor, "primeiro");
    LeVar(in, "", valor);
    EXPECT_EQ(valor, "primeiro");  // the empty name matches the first entry
    LeVar(in, "outro", valor);
    EXPECT_EQ(valor, "");
}

TEST(Variaveis, NamesAreCutTo20CharactersOnCaptureAndLookup) {
    Interpretador in;
    const std::string nome(25, 'n');
    SetaVar(in, "valor", nome + ":1:5");
    ASSERT_GE(NumeroDeVars(in), 1u);
    // The name fills its field, so the value follows with no blank between them.
    EXPECT_EQ(Var(in, 0), std::string(20, 'n') + "valor");
    std::string valor;
    LeVar(in, nome, valor);
    EXPECT_EQ(valor, "valor");
    LeVar(in, nome.substr(0, 20) + "x", valor);
    EXPECT_EQ(valor, "valor");
}

}  // namespace

// Past a few variables the lookup goes through an index by name; the rules
// stay those of the scan, also for entries captured after the index was made
// and on the next page.
TEST(Variaveis, LookupRulesHoldOnPagesOfManyVariables) {
    // With 0 the three captures stay within the 16 entries that are scanned directly; 40 goes
    // through the index and makes its table grow past the first 64 slots; 5000 exceeds the 4096
    // entries kept from one page to the next.
    for (int antes : {0, 40, 5000}) {
        SCOPED_TRACE(antes);
        Interpretador in;
        // The second pass uses the same reader, so an index left over from the first page would
        // wrongly find "nome" before it is captured again.
        for (int pagina = 0; pagina < 2; ++pagina) {
            ZeraLeitor(in);
            for (int i = 0; i < antes; ++i)
                SetaVar(in, "x" + std::to_string(i), "x" + std::to_string(i) + ":1:9");
            std::string valor;
            // With many variables this builds the index for names of 4 characters. The three
            // captures below come after it and must be added by the next lookup of that length.
            LeVar(in, "nome", valor);  // made before any "nome" exists
            EXPECT_EQ(valor, "");
            SetaVar(in, "primeiro", "nomecompleto:1:8");
            SetaVar(in, "segundo", "nome:1:7");
            SetaVar(in, "terceiro", "nome:1:8");
            const std::vector<std::pair<std::string, std::string>> casos = {
                {"nome", "primeiro"},
                {"nomecompleto", "primeiro"},
                {"nome" + std::string(16, ' '), "segundo"},  // the blank-padded name field
                {"", antes > 0 ? "x0" : "primeiro"},
                {"outro", ""},
                {"x" + std::to_string(antes - 1), antes > 0 ? "x" + std::to_string(antes - 1) : ""},
            };
            for (const auto &[nome, esperado] : casos) {
                LeVar(in, nome, valor);
                EXPECT_EQ(valor, esperado) << "[" << nome << "]";
            }
        }
    }
}
