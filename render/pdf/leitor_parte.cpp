/*
 * Reads one PDF through its file descriptor, a window at a time, and refuses what departs from the
 * narrow form expected of a part. LeEstrutura comes first: it goes from the header to the tail,
 * the table and the trailer, and fills the xref_ that Posicao uses to turn an object's number into
 * an offset. LeObjeto builds on Posicao, and the page tree, the record and the stream lengths are
 * read through LeObjeto. Table lines are checked once and then read again from the file on demand,
 * so only sections and runs of free numbers stay in memory. Failures return false up the call
 * chain, with the message left in erro_.
 */
#include "render/pdf/leitor_parte.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <unordered_set>

namespace {

// What one read brings: a few hundred objects of cairo's.
constexpr size_t kBuffer = size_t{256} << 10;
// One object's dictionary: a page's resources with thousands of images are
// a few hundred KiB.
constexpr size_t kMaiorObjeto = size_t{64} << 20;
// The root is at depth 0 and depth 32 is still accepted, which bounds the recursion of LeNo.
constexpr int kProfundidadeArvore = 32;
// Sections of the table: cairo writes one; a table of many is damage, and
// each costs a few words.
constexpr size_t kSecoes = 4096;

}  // namespace

// pread may bring less than asked, so the loop goes on from what has arrived. An end of file here
// counts as a failure: Le has already cut the request to the file's size.
bool LeitorDeParte::LeDoArquivo(uint64_t de, size_t n, char *destino) {
    size_t lidos = 0;
    while (lidos < n) {
        ++leituras_;
        const ssize_t r = ::pread(fd_, destino + lidos, n - lidos, static_cast<off_t>(de + lidos));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        lidos += static_cast<size_t>(r);
    }
    return true;
}

// Past the end of the file the result is shorter, or empty, and still true; false means only that
// a read failed. Callers that need exactly n bytes must check the size themselves.
bool LeitorDeParte::Le(uint64_t de, size_t n, std::string &dados) {
    dados.clear();
    if (de >= tamanho_) return true;
    n = static_cast<size_t>(std::min<uint64_t>(n, tamanho_ - de));
    // With buffer_de_ 1000 and 262144 bytes held, a request for 4096 at 2000 ends at 1000 + 4096 =
    // 5096 within the buffer and costs no read.
    if (de >= buffer_de_ && de - buffer_de_ + n <= buffer_.size()) {
        dados.assign(buffer_, static_cast<size_t>(de - buffer_de_), n);
        return true;
    }
    // A large request goes straight to the caller's string and leaves the buffer as it was. Below
    // this point n is under kBuffer, so a refilled buffer holds all of it.
    if (n >= kBuffer) {
        dados.resize(n);
        return LeDoArquivo(de, n, dados.data());
    }
    buffer_.resize(static_cast<size_t>(std::min<uint64_t>(kBuffer, tamanho_ - de)));
    if (!LeDoArquivo(de, buffer_.size(), buffer_.data())) {
        // The bytes may be half replaced while buffer_de_ still tells the old place; emptied, the
        // buffer cannot answer a later request with them.
        buffer_.clear();
        return false;
    }
    buffer_de_ = de;
    dados.assign(buffer_, 0, n);
    return true;
}

// The first message stays: a cause found deep in a nested read is not covered by the callers' more
// general ones. The false returned lets a caller report and leave in one statement.
bool ParteLida::Danificada(const std::string &o_que) {
    if (erro_.empty()) erro_ = "Erro: a parte [" + nome_ + "] esta danificada (" + o_que + ")";
    return false;
}

bool ParteLida::Falhou() {
    if (erro_.empty()) erro_ = "Erro na leitura do arquivo [" + nome_ + "]";
    return false;
}

bool ParteLida::NaoEParte() {
    if (erro_.empty()) erro_ = "Erro: [" + nome_ + "] nao e uma parte do folimar-pdf";
    return false;
}

// Offset of an object, or 0 when the number is out of range, free, or its line could not be read.
// The section is the last one starting at or before the number. With sections from 0 and from 50,
// number 60 falls in the second, 10 lines or 200 bytes after its first line.
uint64_t ParteLida::Posicao(int64_t numero) {
    if (numero <= 0 || numero >= xref_.tamanho) return 0;
    const auto s =
        std::upper_bound(xref_.secoes.begin(), xref_.secoes.end(), numero,
                         [](int64_t n, const Secao &secao) { return n < secao.primeiro; });
    const Secao &secao = *(s - 1);
    const uint64_t linha = secao.linhas + static_cast<uint64_t>(numero - secao.primeiro) * 20;
    // Neighbouring numbers are often asked for together: one window of 64 KiB holds 3276 whole
    // lines.
    if (linha < janela_de_ || linha + 20 > janela_de_ + janela_.size()) {
        if (!leitor_.Le(linha, 1 << 16, janela_)) return 0;
        janela_de_ = linha;
        if (janela_.size() < 20) return 0;
    }
    // The lines were checked when the table was read.
    const char *l = janela_.data() + (linha - janela_de_);
    // A line is ten digits of offset, a space, five of generation, a space and the type, hence
    // column 17. The generation is not looked at.
    if (l[17] != 'n') return 0;
    uint64_t off = 0;
    for (int j = 0; j < 10; ++j)
        off = off * 10 + static_cast<uint64_t>(l[j] - '0');
    return off;
}

bool ParteLida::LeEstrutura() {
    std::string d;
    if (!leitor_.Le(0, 16, d)) return Falhou();
    if (d.size() < 8 || d.compare(0, 5, "%PDF-") != 0 || d[5] < '1' || d[5] > '9' || d[6] != '.' ||
        d[7] < '0' || d[7] > '9')
        return NaoEParte();
    versao_ = d.substr(5, 3);
    const uint64_t tamanho = leitor_.Tamanho();
    // The last startxref in the final 1024 bytes counts, or in the whole file when it is shorter.
    const uint64_t cauda = std::min<uint64_t>(tamanho, 1024);
    if (!leitor_.Le(tamanho - cauda, cauda, d)) return Falhou();
    const size_t s = d.rfind("startxref");
    if (s == std::string::npos) return Danificada("sem startxref");
    Analisador a(std::string_view(d).substr(s + 9), true);
    const long inicio = a.Numero();
    if (inicio < 0 || static_cast<uint64_t>(inicio) >= tamanho)
        return Danificada("startxref fora do arquivo");
    return LeTabela(static_cast<uint64_t>(inicio));
}

bool ParteLida::LeTabela(uint64_t inicio) {
    const uint64_t tamanho = leitor_.Tamanho();
    std::string d;
    // The table's lines are 20 bytes each; a part's table is read in
    // pieces so its size is not bounded by the window.
    if (!leitor_.Le(inicio, 64, d)) return Falhou();
    Analisador a(d, true);
    if (a.Palavra() != "xref") {
        // A cross-reference stream ("n g obj") is another writer's.
        Analisador b(d, true);
        const long n = b.Numero(), g = b.Numero();
        if (n > 0 && g >= 0 && b.Palavra() == "obj") return NaoEParte();
        return Danificada("tabela de referencias");
    }
    uint64_t p = inicio + a.Posicao();
    // Starting from a size of 0 is what makes the first section begin at object 0.
    xref_ = Xref{};
    for (;;) {
        if (!leitor_.Le(p, 64, d)) return Falhou();
        Analisador cab(d, true);
        cab.PulaEspacos();
        const size_t antes = cab.Posicao();
        if (d.compare(antes, 7, "trailer") == 0) return LeTrailer(p + antes + 7);
        // Requiring each section to start where the last ended leaves no gap for Posicao's search
        // to fall into. Both numbers are bounded before they are added, so the sum cannot
        // overflow. A file of 2000 bytes may claim at most 2000 / 20 + 1 = 101 numbers.
        const long primeiro = cab.Numero(), quantos = cab.Numero();
        // Every number up to the table's end has its line of 20 bytes
        // in one table or another: numbers past that are damage.
        // The sections follow each other from object 0.
        if (primeiro != xref_.tamanho || quantos < 1 || primeiro > kMaiorNumeroPdf ||
            quantos > kMaiorNumeroPdf - primeiro ||
            static_cast<uint64_t>(primeiro + quantos) > tamanho / 20 + 1 ||
            xref_.secoes.size() >= kSecoes)
            return Danificada("tabela de referencias");
        p += cab.Posicao();
        // The lines: skip the end of the header line, then 20 bytes each.
        if (!leitor_.Le(p, 2, d)) return Falhou();
        // The header line may end in one byte or two; with a lone newline the second byte read is
        // already a digit and stops the skip.
        size_t pulo = 0;
        while (pulo < d.size() && (d[pulo] == '\r' || d[pulo] == '\n' || d[pulo] == ' '))
            ++pulo;
        p += pulo;
        xref_.secoes.push_back({primeiro, quantos, p});
        xref_.tamanho = primeiro + quantos;
        if (!LeLinhas(primeiro, quantos, p)) return false;
        p += static_cast<uint64_t>(quantos) * 20;
    }
}

// Checks the lines in batches of 4096 (81920 bytes) and keeps only the count of used objects and
// the runs of free ones. Posicao parses these lines later without checks, so whatever it relies on
// must be refused here.
bool ParteLida::LeLinhas(int64_t primeiro, int64_t quantos, uint64_t p) {
    const uint64_t tamanho = leitor_.Tamanho();
    std::string d;
    for (int64_t feitos = 0; feitos < quantos;) {
        const int64_t lote = std::min<int64_t>(quantos - feitos, 4096);
        if (!leitor_.Le(p, static_cast<size_t>(lote) * 20, d)) return Falhou();
        if (d.size() != static_cast<size_t>(lote) * 20)
            return Danificada("tabela de referencias truncada");
        for (int64_t i = 0; i < lote; ++i) {
            const std::string_view linha = std::string_view(d).substr(i * 20, 20);
            uint64_t off = 0;
            for (size_t j = 0; j < 10; ++j) {
                if (linha[j] < '0' || linha[j] > '9') return Danificada("tabela de referencias");
                off = off * 10 + static_cast<uint64_t>(linha[j] - '0');
            }
            const char tipo = linha[17];
            if (linha[10] != ' ' || linha[16] != ' ' || (tipo != 'n' && tipo != 'f') ||
                !EspacoPdf(linha[18]) || !EspacoPdf(linha[19]))
                return Danificada("tabela de referencias");
            const int64_t numero = primeiro + feitos + i;
            // Object 0 heads the free list and is never a real object: its line must be well
            // formed but enters neither the count nor the runs.
            if (numero == 0) continue;
            if (tipo == 'n') {
                // An offset of 0 could not be told from Posicao's answer for a missing object.
                if (off == 0 || off >= tamanho)
                    return Danificada("tabela de referencias fora do arquivo");
                ++xref_.usados;
            } else if (!xref_.livres.empty() && xref_.livres.back().fim == numero) {
                // Runs are half open and grow across batches and sections, since numbers only
                // rise: 7, 8 and 9 free give {7, 10}, and 12 then opens {12, 13}.
                ++xref_.livres.back().fim;
            } else {
                xref_.livres.push_back({numero, numero + 1});
            }
        }
        feitos += lote;
        p += static_cast<uint64_t>(lote) * 20;
    }
    return true;
}

bool ParteLida::LeTrailer(uint64_t p) {
    const uint64_t tamanho = leitor_.Tamanho();
    std::string d;
    // The dictionary's length is not known beforehand, so a window that cuts it is read again four
    // times larger, from 1 KiB up to 64 MiB.
    for (size_t janela = 1024;; janela *= 4) {
        if (!leitor_.Le(p, janela, d)) return Falhou();
        Analisador t(d, p + d.size() >= tamanho);
        Valor trailer;
        if (!t.LeValor(trailer) || trailer.tipo != Valor::Tipo::Dicionario) {
            if (t.Curto() && janela < kMaiorObjeto) continue;
            return Danificada("trailer");
        }
        const Valor *raiz = Chave(trailer, "Root");
        const Valor *info = Chave(trailer, "Info");
        long tamanho_tabela = 0;
        // /Prev would mean more tables than the one read here, and /Size must agree with the lines
        // counted.
        if (raiz == nullptr || raiz->tipo != Valor::Tipo::Ref ||
            !Inteiro(Chave(trailer, "Size"), tamanho_tabela) || tamanho_tabela != xref_.tamanho ||
            Chave(trailer, "Prev") != nullptr || Chave(trailer, "Encrypt") != nullptr ||
            (info != nullptr && info->tipo != Valor::Tipo::Ref))
            return Danificada("trailer");
        xref_.raiz = raiz->ref;
        xref_.info = info != nullptr ? info->ref : 0;
        // The catalog must have a line in use already; Info is only checked for range, and its
        // line when LeRegistro reads it.
        if (Posicao(xref_.raiz) == 0 ||
            (xref_.info != 0 && (xref_.info < 0 || xref_.info >= xref_.tamanho)))
            return Danificada("trailer");
        return true;
    }
}

// Parses one object from a window that grows until the object fits. For a stream it stops at the
// dictionary and records where the data starts and how long it is, leaving the bytes to
// CopiaFluxo. With so_valor a stream is refused.
bool ParteLida::LeObjeto(int64_t numero, Objeto &o, bool so_valor, std::vector<uint32_t> *kids) {
    const uint64_t de = Posicao(numero);
    if (de == 0) return Danificada("objeto " + std::to_string(numero) + " inexistente");
    const std::string qual = "objeto " + std::to_string(numero);
    for (size_t janela = 4096;; janela *= 4) {
        std::string d;
        if (!leitor_.Le(de, janela, d)) return Falhou();
        const bool ate_o_fim = de + d.size() >= leitor_.Tamanho();
        Analisador a(d, ate_o_fim);
        a.ColetaKids(kids);
        o = Objeto{};
        const long n = a.Numero(), g = a.Numero();
        const std::string_view obj = a.Palavra();
        // The number written at the offset must be the one asked for, which catches a table line
        // pointing at another object.
        const bool ok = !a.Curto() && n == numero && g >= 0 && obj == "obj" && a.LeValor(o.valor);
        std::string_view fim;
        if (ok) fim = a.Palavra();
        // Tested before ok, because a cut window can make a sound object look unreadable.
        if (a.Curto()) {
            if (janela >= kMaiorObjeto) return Danificada(qual + " grande demais");
            continue;
        }
        if (!ok) return Danificada(qual + " ilegivel");
        if (fim == "endobj") return true;
        if (fim != "stream" || so_valor || o.valor.tipo != Valor::Tipo::Dicionario)
            return Danificada(qual + " ilegivel");
        size_t p = a.Posicao();
        // Data starts after a newline or a carriage return and newline; a lone return is refused.
        // With "stream" ending at 120 and both bytes present, the data starts at de + 122.
        if (p < d.size() && d[p] == '\r') ++p;
        if (p >= d.size() || d[p] != '\n') {
            if (p >= d.size() && !ate_o_fim && janela < kMaiorObjeto) continue;
            return Danificada(qual + " ilegivel");
        }
        o.fluxo = true;
        o.inicio_fluxo = de + p + 1;
        return TamanhoDoFluxo(o, qual);
    }
}

bool ParteLida::TamanhoDoFluxo(Objeto &o, const std::string &qual) {
    const Valor *comprimento = Chave(o.valor, "Length");
    long n = -1;
    if (comprimento != nullptr && comprimento->tipo == Valor::Tipo::Ref) {
        Objeto c;
        // Asking for a plain value keeps this from recursing further: a /Length that led to
        // another stream would bring LeObjeto back here.
        if (!LeObjeto(comprimento->ref, c, true)) return false;
        if (c.fluxo || !Inteiro(&c.valor, n)) return Danificada(qual + ": /Length");
    } else if (!Inteiro(comprimento, n)) {
        return Danificada(qual + ": /Length");
    }
    o.tamanho_fluxo = static_cast<uint64_t>(n);
    // Written as a subtraction so that a huge length cannot wrap the sum round; the first test
    // keeps the subtraction from going below zero.
    if (o.tamanho_fluxo > leitor_.Tamanho() || o.inicio_fluxo > leitor_.Tamanho() - o.tamanho_fluxo)
        return Danificada(qual + ": fluxo alem do fim do arquivo");
    // The stream ends where its length says: endstream follows.
    std::string d;
    if (!leitor_.Le(o.inicio_fluxo + o.tamanho_fluxo, 32, d)) return Falhou();
    Analisador a(d, true);
    if (a.Palavra() != "endstream") return Danificada(qual + ": /Length errado");
    return true;
}

bool ParteLida::LePaginas(std::vector<uint32_t> &paginas) {
    Objeto catalogo;
    if (!LeObjeto(xref_.raiz, catalogo)) return false;
    const Valor *pages = Chave(catalogo.valor, "Pages");
    if (!EhNome(Chave(catalogo.valor, "Type"), "Catalog") || pages == nullptr ||
        pages->tipo != Valor::Tipo::Ref)
        return Danificada("catalogo");
    vistos_.clear();
    // With the catalog already marked as seen, a tree that leads back to it is refused.
    vistos_.insert(xref_.raiz);
    arvore_.clear();
    const bool ok = LeNo(pages->ref, 0, paginas);
    // The swap gives the set's memory back, which clear() need not do.
    std::unordered_set<int64_t>().swap(vistos_);
    return ok;
}

// Walks the tree depth first, so paginas receives the pages in document order and arvore_ the
// nodes above them. A number seen twice is refused, which stops cycles and also a page listed
// under two parents.
bool ParteLida::LeNo(int64_t numero, int profundidade, std::vector<uint32_t> &paginas) {
    if (profundidade > kProfundidadeArvore || numero <= 0 || numero >= xref_.tamanho ||
        !vistos_.insert(numero).second)
        return Danificada("arvore de paginas");
    Objeto no;
    std::vector<uint32_t> filhos;
    if (!LeObjeto(numero, no, false, &filhos)) return false;
    const Valor *tipo = Chave(no.valor, "Type");
    if (EhNome(tipo, "Page")) {
        paginas.push_back(static_cast<uint32_t>(numero));
        return true;
    }
    const Valor *kids = Chave(no.valor, "Kids");
    if (!EhNome(tipo, "Pages") || kids == nullptr || kids->tipo != Valor::Tipo::Lista)
        return Danificada("arvore de paginas");
    // What a page would inherit from here is not carried over.
    for (const char *herdado : {"Resources", "MediaBox", "CropBox", "Rotate"})
        if (Chave(no.valor, herdado) != nullptr) return Danificada("arvore de paginas");
    arvore_.push_back(numero);
    for (const uint32_t filho : filhos)
        if (!LeNo(filho, profundidade + 1, paginas)) return false;
    return true;
}

bool ParteLida::LeRegistro(RegistroParte &r) {
    if (xref_.info == 0) return NaoEParte();
    Objeto info;
    if (!LeObjeto(xref_.info, info)) return false;
    // Only a literal string in parentheses is accepted; a hexadecimal one is taken as not a
    // part's.
    const Valor *k = Chave(info.valor, "Keywords");
    if (k == nullptr || k->tipo != Valor::Tipo::Atomo || k->texto.empty() || k->texto[0] != '(')
        return NaoEParte();
    const std::string texto = TextoLiteral(k->texto);
    const auto lido = LeRegistroParte(texto);
    if (!lido) {
        // Parts are transient files: one of another form is drawn again by
        // the version at hand, not read by guesswork.
        const int formato = FormatoDoRegistro(texto);
        if (formato != 0 && formato != kFormatoRegistro && erro_.empty()) {
            erro_ = "Erro: a parte [" + nome_ + "] foi desenhada por uma versao " +
                    (formato < kFormatoRegistro ? "anterior" : "posterior") + " do folimar-pdf";
            return false;
        }
        return NaoEParte();
    }
    r = *lido;
    return true;
}

// Passes the stream on in pieces of at most 64 KiB. When the writer fails, escrita_falhou is set
// and erro_ is left alone, so the caller can tell it from a failed read; the flag is never reset
// here.
bool ParteLida::CopiaFluxo(const Objeto &o, const EscritaCopia &escreve, bool &escrita_falhou) {
    std::string d;
    for (uint64_t feito = 0; feito < o.tamanho_fluxo;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(o.tamanho_fluxo - feito, 1 << 16));
        if (!leitor_.Le(o.inicio_fluxo + feito, n, d)) return Falhou();
        if (d.size() != n) return Danificada("fluxo truncado");
        if (!escreve(d)) {
            escrita_falhou = true;
            return false;
        }
        feito += n;
    }
    return true;
}

// Tells only whether a seal line is found in the last 128 bytes; its value is not compared, and a
// failed read also gives false.
bool ParteLida::TemSelo() {
    const uint64_t tamanho = leitor_.Tamanho();
    std::string d;
    size_t linha = 0;
    return leitor_.Le(tamanho - std::min<uint64_t>(tamanho, 128), 128, d) && LeSelo(d, linha);
}

bool ParteLida::ConfereSelo() {
    const uint64_t tamanho = leitor_.Tamanho();
    std::string d;
    if (!leitor_.Le(tamanho - std::min<uint64_t>(tamanho, 128), 128, d)) return Falhou();
    size_t linha = 0;
    const auto selo = LeSelo(d, linha);
    if (!selo) return Danificada("sem selo");
    Selador s;
    if (!s.Pronto()) {
        erro_ = "Erro: sem MD5 para conferir as partes";
        return false;
    }
    // linha counts back from the end of the file: with 1000 bytes and linha 50, the first 950 are
    // digested and the seal line itself stays out.
    const uint64_t fim = tamanho - linha;
    for (uint64_t feito = 0; feito < fim;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(fim - feito, size_t{1} << 20));
        if (!leitor_.Le(feito, n, d)) return Falhou();
        if (d.size() != n) return Danificada("fluxo truncado");
        s.Anexa(d);
        feito += n;
    }
    size_t n = 0;
    // The computed line goes through the same LeSelo as the one in the file, so two parsed seals
    // are compared and not their text.
    std::string selada(1, '\n');
    selada += s.Linha();
    if (LeSelo(selada, n) != selo) return Danificada("o selo nao confere com os seus bytes");
    return true;
}
