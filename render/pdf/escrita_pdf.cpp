/*
 * Writes the structure of a PDF around its pages. Text goes through Saida, which gathers it in a
 * block, hands full blocks to the callback and notes each object's offset as it is put.
 * Arvore::Monta fixes the numbers of the tree nodes first, so pages can name their parent before
 * the nodes are written; the tree and outline need the page numbers in turn. The table comes last,
 * because it lists the offsets of all the objects.
 */
#include "render/pdf/escrita_pdf.h"

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "render/pdf/versao.h"

// A failed flush is not reported here but kept in falhou_, so callers can write on and ask once at
// the end.
void Saida::Poe(std::string_view s) {
    bloco_.append(s);
    if (bloco_.size() >= (1 << 16)) Esvazia();
}

// After a failure the callback is not called again and held bytes are dropped, but the position
// still advances.
bool Saida::Esvazia() {
    if (!falhou_ && !bloco_.empty() && !escreve_(bloco_)) falhou_ = true;
    posicao_ += bloco_.size();
    bloco_.clear();
    return !falhou_;
}

// The offset is taken before the first byte of the header and includes what is still in the block.
// The number indexes posicoes unchecked, so its slot must exist.
void Saida::EscreveObjeto(int64_t numero, std::string_view corpo) {
    posicoes[static_cast<size_t>(numero)] = Posicao();
    Poe(std::to_string(numero) + " 0 obj\n");
    Poe(corpo);
    Poe("\nendobj\n");
}

std::string RefPdf(int64_t n) {
    return std::to_string(n) + " 0 R";
}

std::string TextoPdf(std::string_view t) {
    bool ascii = true;
    for (const unsigned char c : t)
        if (c < 0x20 || c > 0x7e) ascii = false;
    if (ascii) {
        std::string s = "(";
        for (const char c : t) {
            if (c == '(' || c == ')' || c == '\\') s += '\\';
            s += c;
        }
        return s + ")";
    }
    static const char kHex[] = "0123456789ABCDEF";
    std::string s = "<FEFF";
    auto unidade = [&](unsigned u) {
        for (int k = 12; k >= 0; k -= 4)
            s += kHex[(u >> k) & 0xf];
    };
    for (size_t i = 0; i < t.size();) {
        const unsigned char c = static_cast<unsigned char>(t[i]);
        unsigned cp = '?';
        size_t n = 1;
        // C0 and C1 could only start overlong forms and bytes above F4 would pass U+10FFFF, so
        // they stay '?'.
        if (c >= 0xc2 && c <= 0xf4) {
            n = c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
            // The lead byte's own bits: the mask is 1F, 0F or 07 for 2, 3 or 4 bytes. E2 82 AC
            // starts with 2 here and ends as 20AC.
            cp = c & (0x3f >> (n - 1));
            bool ok = i + n <= t.size();
            for (size_t k = 1; ok && k < n; ++k) {
                const unsigned char d = static_cast<unsigned char>(t[i + k]);
                ok = (d & 0xc0) == 0x80;
                cp = (cp << 6) | (d & 0x3f);
            }
            if (!ok || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff) ||
                cp < (n == 2   ? 0x80u
                      : n == 3 ? 0x800u
                               : 0x10000u)) {
                // Only the lead byte is used up, so the bytes after it are looked at again on
                // their own.
                cp = '?';
                n = 1;
            }
        } else if (c < 0x80 && c >= 0x20) {
            cp = c;
        }
        if (cp >= 0x10000) {
            // A surrogate pair: U+1F600 less 10000 is F600, whose upper bits give D83D and lower
            // ten DE00.
            unidade(0xd800 + ((cp - 0x10000) >> 10));
            unidade(0xdc00 + ((cp - 0x10000) & 0x3ff));
        } else {
            unidade(cp);
        }
        i += n;
    }
    return s + ">";
}

std::string DataPdf() {
    // SOURCE_DATE_EPOCH, when set, makes the date of a build's PDFs fixed.
    std::time_t agora = std::time(nullptr);
    if (const char *e = std::getenv("SOURCE_DATE_EPOCH"); e != nullptr && *e != '\0') {
        char *fim = nullptr;
        const long long v = std::strtoll(e, &fim, 10);
        // Taken only when the whole value is a number not below zero; otherwise the present time
        // stays.
        if (*fim == '\0' && v >= 0) agora = static_cast<std::time_t>(v);
    }
    std::tm tm{};
    gmtime_r(&agora, &tm);
    char d[32];
    std::strftime(d, sizeof d, "D:%Y%m%d%H%M%SZ", &tm);
    return d;
}

void Arvore::Monta(int64_t n_paginas, int64_t primeiro) {
    paginas = n_paginas;
    nos.clear();
    int64_t n = n_paginas;
    do {
        // Rounded up, and done at least once, so a single page still gets a leaf. 1025 pages give
        // 33 leaves, 2 nodes above them and 1 root.
        n = (n + kRamos - 1) / kRamos;
        nos.push_back(n);
    } while (n > 1);
    base.assign(nos.size(), 0);
    int64_t numero = primeiro;
    // From the root down: with primeiro 10 and 1025 pages the root is 10, the middle level starts
    // at 11, the leaves at 13, and total is 36.
    for (size_t nivel = nos.size(); nivel-- > 0;) {
        base[nivel] = numero;
        numero += nos[nivel];
    }
    total = numero - primeiro;
}

void EscreveArvore(Saida &saida, const Arvore &arvore, const std::vector<uint32_t> &paginas) {
    const int64_t n_paginas = arvore.paginas;
    const size_t niveis = arvore.nos.size();
    for (size_t nivel = niveis; nivel-- > 0;) {
        const int64_t abaixo = nivel == 0 ? n_paginas : arvore.nos[nivel - 1];
        int64_t cobertas = kRamos;
        for (size_t k = 0; k < nivel; ++k)
            cobertas *= kRamos;
        for (int64_t i = 0; i < arvore.nos[nivel]; ++i) {
            std::string s = "<< /Type /Pages";
            if (nivel + 1 < niveis) s += " /Parent " + RefPdf(arvore.base[nivel + 1] + i / kRamos);
            s += " /Kids [";
            const int64_t ate = std::min(abaixo, (i + 1) * kRamos);
            for (int64_t f = i * kRamos; f < ate; ++f) {
                s += f == i * kRamos ? "" : " ";
                s += RefPdf(nivel == 0 ? paginas[static_cast<size_t>(f)]
                                       : arvore.base[nivel - 1] + f);
            }
            // The last node of a level may be short: of 40 pages, leaf 1 covers 40 - 32 = 8.
            const int64_t contagem = std::min(n_paginas, (i + 1) * cobertas) - i * cobertas;
            s += "] /Count " + std::to_string(contagem) + " >>";
            saida.EscreveObjeto(arvore.base[nivel] + i, s);
        }
    }
}

void EscreveIndice(Saida &saida, int64_t raiz, const std::vector<DocumentoJuntado> &documentos,
                   const std::vector<uint32_t> &paginas) {
    if (raiz == 0) return;
    const int64_t n = static_cast<int64_t>(documentos.size());
    // Entries take raiz + 1 to raiz + n, so there must be at least one document and their numbers
    // reserved beforehand.
    saida.EscreveObjeto(raiz, "<< /Type /Outlines /First " + RefPdf(raiz + 1) + " /Last " +
                                  RefPdf(raiz + n) + " /Count " + std::to_string(n) + " >>");
    for (int64_t i = 0; i < n; ++i) {
        const DocumentoJuntado &d = documentos[static_cast<size_t>(i)];
        std::string titulo = "Documento " + std::to_string(d.documento) + ", ";
        // primeira counts from 0 and the title from 1: primeira 4 with 5 pages reads 5-9.
        titulo += d.paginas == 1 ? "pagina " + std::to_string(d.primeira + 1)
                                 : "paginas " + std::to_string(d.primeira + 1) + "-" +
                                       std::to_string(d.primeira + d.paginas);
        std::string s = "<< /Title " + TextoPdf(titulo) + " /Parent " + RefPdf(raiz);
        // Entry i is object raiz + 1 + i, so its neighbours are raiz + i and raiz + i + 2.
        if (i > 0) s += " /Prev " + RefPdf(raiz + i);
        if (i + 1 < n) s += " /Next " + RefPdf(raiz + i + 2);
        s += " /Dest [" + RefPdf(paginas[static_cast<size_t>(d.primeira)]) +
             " /XYZ null null null] >>";
        saida.EscreveObjeto(raiz + 1 + i, s);
    }
}

void EscreveCatalogo(Saida &saida, const Arvore &arvore, int64_t indice,
                     const std::vector<DocumentoJuntado> &documentos) {
    std::string s = "<< /Type /Catalog /Pages " + RefPdf(arvore.Raiz());
    if (indice != 0) s += " /Outlines " + RefPdf(indice);
    // One preference for the whole file: duplex only when every document
    // asked for it, so that no page of a one-sided document is printed on
    // the back of another.
    const bool duplex = std::all_of(documentos.begin(), documentos.end(),
                                    [](const DocumentoJuntado &d) { return d.duplex; });
    if (duplex) s += " /ViewerPreferences << /Duplex /DuplexFlipLongEdge >>";
    saida.EscreveObjeto(1, s + " >>");
}

void EscreveInfo(Saida &saida, const InfoPdf &info) {
    const std::string versao = "folimar-pdf " FOLIMAR_VERSAO;
    const std::string assunto = info.assunto.empty() ? "" : " /Subject " + TextoPdf(info.assunto);
    saida.EscreveObjeto(2, "<< /Title " + TextoPdf(info.titulo) + assunto + " /Producer " +
                               TextoPdf(versao + " (cairo " + cairo_version_string() + ")") +
                               " /Creator " + TextoPdf(versao) + " /CreationDate (" + DataPdf() +
                               ") >>");
}

void EscreveTabela(Saida &saida) {
    // Taken before the table is put, for startxref.
    const uint64_t inicio = saida.Posicao();
    const std::vector<uint64_t> &posicoes = saida.posicoes;
    std::string s = "xref\n0 " + std::to_string(posicoes.size()) + "\n0000000000 65535 f \n";
    char linha[32];
    for (size_t i = 1; i < posicoes.size(); ++i) {
        // Each entry is exactly 20 bytes, as the format demands, so that a reader can reach one by
        // its number.
        std::snprintf(linha, sizeof linha, "%010llu 00000 n \n",
                      static_cast<unsigned long long>(posicoes[i]));
        s += linha;
        if (s.size() >= (1 << 16)) {
            saida.Poe(s);
            s.clear();
        }
    }
    s += "trailer\n<< /Size " + std::to_string(posicoes.size()) + " /Root " + RefPdf(1) +
         " /Info " + RefPdf(2) + " >>\nstartxref\n" + std::to_string(inicio) + "\n%%EOF\n";
    saida.Poe(s);
}
