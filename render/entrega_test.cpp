/*
 * Checks the naming of the bills' files and the index's lines without writing a file. Com builds a
 * Nomeacao from a pattern, and the tests feed it bills through ComecaConta. Since every call
 * changes that state, the order of the calls within a test is part of what is tested: a later name
 * depends on the ones given before it.
 */
#include "render/entrega.h"

#include <gtest/gtest.h>

#include "render/opcoes.h"

namespace {

// A bad pattern only marks the test as failed; it does not stop it.
Nomeacao Com(const std::string &modelo, bool unicas = false) {
    Nomeacao n;
    std::string erro;
    EXPECT_TRUE(LeModeloEntrega(modelo, n.modelo, erro)) << erro;
    n.unicas = unicas;
    return n;
}

}  // namespace

TEST(Entrega, KeysAreNeverPaths) {
    // Every key gives one plain name: no slash, no control byte, no leading
    // dot, nothing but the kept bytes and %XX.
    const struct {
        std::string chave, nome;
    } casos[] = {
        {"0001234567", "0001234567"},
        {"../x", "%2E.%2Fx"},
        {"/etc/x", "%2Fetc%2Fx"},
        {".", "%2E"},
        {"..", "%2E."},
        {"a\x01"
         "b",
         "a%01b"},
        {"MARIA JOSE", "MARIA%20JOSE"},
        {"S\xc3o", "S%C3o"},
        {"", "sem-chave"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(ChaveNoNome(c.chave), c.nome) << c.chave;
    const std::string longa(300, 'x');
    const std::string nome = ChaveNoNome(longa);
    // 100 bytes of key, the "~" and 16 hex digits.
    EXPECT_EQ(nome.size(), kChaveNoNome + 17);
    EXPECT_EQ(nome.substr(0, kChaveNoNome), std::string(kChaveNoNome, 'x'));
    EXPECT_EQ(nome[kChaveNoNome], '~');
    // Both keys share their first 100 bytes; only the hash tells them apart.
    EXPECT_NE(ChaveNoNome(longa + "y"), nome);
    // A cut never splits a %XX.
    const std::string barras(200, '/');
    const std::string cortada = ChaveNoNome(barras);
    // Each slash becomes three bytes, so the cut moves back from 100 to 99, a multiple of 3.
    EXPECT_EQ(cortada.find('~') % 3, 0u);
}

TEST(Entrega, Patterns) {
    ModeloEntrega m;
    std::string erro;
    ASSERT_TRUE(LeModeloEntrega("saida/faturas/fatura-%k.pdf", m, erro));
    EXPECT_EQ(m.pasta, "saida/faturas");
    EXPECT_EQ(m.arquivo, "fatura-%k.pdf");
    ASSERT_TRUE(LeModeloEntrega("%n-%d.pdf", m, erro));
    EXPECT_EQ(m.pasta, ".");
    // In turn: no conversion, only %d, an unknown conversion, a "%" at the end, a %k in the folder
    // part only, and too many literal bytes.
    for (const char *ruim :
         {"f/fatura.pdf", "f/fatura-%d.pdf", "f/%s.pdf", "f/%k%", "%k/x.pdf",
          "f/%k-aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}) {
        // Cleared so that the message found below is this pattern's own.
        erro.clear();
        EXPECT_FALSE(LeModeloEntrega(ruim, m, erro)) << ruim;
        EXPECT_NE(erro.find("--per-key"), std::string::npos) << ruim;
    }
}

TEST(Entrega, BillsInARowShareAFileAndRepeatedOnesGetASuffix) {
    Nomeacao n = Com("f/c-%k-%d-%n.pdf");
    InicioDeConta r = ComecaConta(n, 1, true, "A");
    EXPECT_TRUE(r.arquivo_novo);
    EXPECT_EQ(r.nome, "c-A-1-1.pdf");
    EXPECT_FALSE(ComecaConta(n, 1, true, "A").arquivo_novo);  // the same key in a row
    r = ComecaConta(n, 2, true, "A");                         // a new document is a new file
    EXPECT_TRUE(r.arquivo_novo);
    // The third bill but the second file: %n counts bills. The document makes the name a new one,
    // so there is no suffix, yet the key is still warned about as repeated.
    EXPECT_EQ(r.nome, "c-A-2-3.pdf");
    EXPECT_NE(r.aviso.find("conta A repetida"), std::string::npos);
    EXPECT_EQ(n.arquivos, 2);
    EXPECT_EQ(n.contas, 3);

    Nomeacao k = Com("f/%k.pdf");
    EXPECT_EQ(ComecaConta(k, 1, true, "A").nome, "A.pdf");
    EXPECT_EQ(ComecaConta(k, 1, true, "B").nome, "B.pdf");
    r = ComecaConta(k, 1, true, "A");
    EXPECT_EQ(r.nome, "A~2.pdf");
    EXPECT_NE(r.aviso.find("repetida"), std::string::npos);
    EXPECT_FALSE(ComecaConta(k, 1, true, "A").arquivo_novo);  // in a row: the same file
    // Names that a case-insensitive folder takes for one.
    r = ComecaConta(k, 1, true, "a");
    EXPECT_EQ(r.nome, "a~3.pdf");  // a.pdf and a~2.pdf are taken
    r = ComecaConta(k, 1, true, "b");
    EXPECT_EQ(r.nome, "b~2.pdf");
    // "b" is a new key whose name clashes with B.pdf, so the warning is about letter case, not
    // repetition.
    EXPECT_NE(r.aviso.find("maiusculas"), std::string::npos);

    Nomeacao u = Com("f/%k.pdf", true);
    ComecaConta(u, 1, true, "A");
    ComecaConta(u, 1, true, "B");
    r = ComecaConta(u, 1, true, "A");
    // B came between the two A bills, so the second A cannot continue the first one's file.
    EXPECT_NE(r.erro.find("--unique-keys"), std::string::npos);
}

TEST(Entrega, TheIndexNameIsNoBills) {
    Opcoes o;
    o.por_chave = "f/%k";
    o.indice = "f/indice.csv";
    Nomeacao n = NomeacaoDaExecucao(o);
    // The pattern has no extension, so the suffix after the key is also the end of the name.
    EXPECT_EQ(ComecaConta(n, 1, true, "indice.csv").nome, "indice.csv~2");
    o.indice = "outra/indice.csv";
    n = NomeacaoDaExecucao(o);
    // The index now stands in another folder, and its name is free for a bill.
    EXPECT_EQ(ComecaConta(n, 1, true, "indice.csv").nome, "indice.csv");
}

TEST(Entrega, IndexLines) {
    EntradaDoIndice e;
    e.arquivo = "f.pdf";
    e.chave = "S\xc3o, \"X\"";
    e.documento = 2;
    e.primeiro_lado = 3;
    e.ultimo_lado = 4;
    e.bytes = 10;
    e.sha256 = "ab";
    e.avisos = 1;
    e.primeiro_aviso = "imagem [x] nao desenhada";
    // The key's byte 0xc3 becomes 0xc3 0x83, and its comma and quotes make it a quoted field with
    // the quotes doubled. The 2 after "3,4" is the count of sides.
    EXPECT_EQ(LinhaDoIndice(e),
              "f.pdf,\"S\xc3\x83o, \"\"X\"\"\",2,3,4,2,10,ab,1,imagem [x] nao desenhada\n");
    EXPECT_EQ(CabecalhoDoIndice().substr(0, 14), "arquivo,chave,");
}
