// Spool splitting and the page-file reader on any bytes as a spool: the spool
// is split job by job, and every job's page file is walked page by page and
// section by section, capturing and looking up variables on the way.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/spool.h"
#include "fuzz/comum.h"
#include "interp/int.h"
#include "interp/int_priv.h"

namespace {

// What is read on every page, decided by the end of the input: section
// numbers from -1 to 34 (0 and below read sequentially, 33 and 34 lie beyond
// the table), each followed by one capture.
struct Roteiro {
    std::vector<int> secoes;
    bool pula_primeira = false;
    bool utf8 = false;  // read as UTF-8, with the places --strict names
};

Roteiro LeRoteiro(Controle &controle) {
    Roteiro r;
    // 0 skips the first line; 2 and 3 read the spool as UTF-8, 3 skipping.
    const unsigned modo = controle.Byte(8);
    r.pula_primeira = modo == 0 || modo == 3;
    r.utf8 = modo == 2 || modo == 3;
    const unsigned n = controle.Byte(12);
    for (unsigned i = 0; i < n; ++i)
        r.secoes.push_back(static_cast<int>(controle.Byte(36)) - 1);
    return r;
}

const char *const kCapturas[] = {"a:1:5", "nome:3:300", "b:0:2", "muito-longo-nome-de-var:2:1",
                                 "c",     "d:-4:-1",    ":1:1",  "e:5"};
const char *const kNomes[] = {"a", "nome", "", "muito", "zz", "d"};

void PercorrePaginas(Interpretador &in, const Roteiro &r) {
    std::string campo;
    size_t k = 0;
    for (int p = PrimeiraPagina(in); p == 0; p = ProximaPagina(in)) {
        for (int secao : r.secoes) {
            LeDados(in, secao, campo);
            if (campo.size() > kLinhaDados) std::abort();
            SetaVar(in, campo, kCapturas[k++ % std::size(kCapturas)]);
        }
        for (const char *nome : kNomes)
            LeVar(in, nome, campo);
        // The back side goes on where the front left off.
        LeDados(in, 1, campo);
        LeDados(in, 0, campo);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
    Controle controle(dados, tamanho);
    const Roteiro roteiro = LeRoteiro(controle);
    const std::string spool = GravaArquivo("spool.txt", controle.Resto());
    const std::string pagina = DiretorioPrivado() + "/pagina.txt";

    Interpretador in;
    std::string msg;
    LeSpoolEmUtf8(roteiro.utf8, true);
    const utf2iso_conta antes = ContaUtf8DoSpool();
    if (AbreSpool(spool.c_str(), msg) != 0) std::abort();
    // What the decoding met, each line's once: every entry goes to a job,
    // in the order of the page file, within it.
    utf2iso_conta nas_paginas{};
    long linha = 0;
    for (int marca_ini = 0, marca_fim = 0;;) {
        ::unlink(pagina.c_str());  // new, not truncated: see GravaArquivo
        std::FILE *f = std::fopen(pagina.c_str(), "wbx");
        if (f == nullptr) std::abort();
        Divisao d;
        if (DivideJob(f, roteiro.pula_primeira, marca_ini, marca_fim, d) != 0) std::abort();
        const long tamanho = std::ftell(f);
        std::fclose(f);
        long posicao = 0;
        for (const TrechoUtf8 &t : d.utf8) {
            if (t.posicao < posicao || t.posicao >= tamanho || t.linha < linha) std::abort();
            if (t.trocados == 0 && t.invalidos == 0) std::abort();
            posicao = t.posicao;
            linha = t.linha;
            nas_paginas.trocados += t.trocados;
            nas_paginas.invalidos += t.invalidos;
        }
        if (d.faixa_pendente) {
            marca_ini = d.pendente_ini;
            marca_fim = d.pendente_fim;
        }

        if (AbreDados(in, pagina.c_str()) != 0) std::abort();
        ZeraLeitor(in);
        PercorrePaginas(in, roteiro);
        FechaDados(in);

        if (!d.registro_job || SpoolNoFim()) break;
    }
    FechaSpool();
    const utf2iso_conta depois = ContaUtf8DoSpool();
    if (nas_paginas.trocados != depois.trocados - antes.trocados ||
        nas_paginas.invalidos != depois.invalidos - antes.invalidos)
        std::abort();
    LeSpoolEmUtf8(false);
    return 0;
}
