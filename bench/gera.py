#!/usr/bin/env python3
"""Seeded workloads for measuring folimar.

    gera.py spool   --paginas N [--jobs J] [--semente S] SAIDA
    gera.py formato --objetos K [--verso] [--semente S] SAIDA

A spool holds N pages split over J jobs, each job opened by a job record
("APA01QTD03": first mark 01, count 03). A page is a header line and four
sections (".secao 1" .. ".secao 4") of 15 data lines of 60 to 100 characters;
pages are separated by form feed lines, now and then by a SALTA_PAGINA line or
by a form feed that opens the next page's header line. Data lines carry accent
escapes (\\'a, \\~a, \\,c ...), raw ISO-8859-1 letters and the five characters
that XML escapes, as a billing run would print them.

A quoted text ends at the next double quote, so the texts of the format file
carry the other four XML-special characters only.

A format file holds 10 fixed objects (TEXTO, LINHA, RETANG, RETANGA, IMAGEM)
and K variable objects in a repeating mix of CAPTURA, INPUT, MOSTRA, CODBAR,
CODBAR2, MD5 and MD5V. Objects that consume a data line (CAPTURA, INPUT,
CODBAR, MD5) are given the page's 60 lines in section order; once those are
spoken for, the mix goes on with objects that read captured variables
(MOSTRA, CODBAR2, MD5V), so every object draws something at every K. With
--verso the last tenth of the variable objects (at least one) and five more
fixed objects go on an inverted back side.

The same arguments always give the same bytes.
"""

import argparse
import random
import sys

SECOES = 4
LINHAS_POR_SECAO = 15
OBJETOS_FIXOS = 10

# Words of the data lines; some in accent-escape form, some with raw
# ISO-8859-1 letters, some with XML-special characters.
PALAVRAS = [
    "S\\~ao", "Jo\\~ao", "Concei\\,c\\~ao", "Assun\\,c\\~ao", "Ant\\^onio", "Jos\\'e",
    "Ara\\'ujo", "M\\'arcia", "Lu\\'is", "F\\'abio", "Gon\\,calves", "Bel\\'em",
    "Macei\\'o", "Goi\\^ania", "\\`a", "1\\-a", "2\\-o", "Cora\\,c\\~ao", "avenida",
    "rua", "travessa", "pra\\,ca", "bairro", "centro", "consumo", "leitura", "medidor",
    "tarifa", "bandeira", "vencimento", "refer\\^encia", "fatura", "servi\\,co",
    "ilumina\\,c\\~ao", "p\\'ublica", "ICMS", "PIS", "COFINS", "kWh", "total",
    "Jos\xe9", "Concei\xe7\xe3o", "S\xe3o", "Jo\xe3o", "Bras\xedlia", "Paran\xe1",
    "a\xe7\xfacar", "caf\xe9", "Mar\xe7o", "\xc1gua", "Pereira & Filhos",
    "<isento>", "\"ME\"", "D'Avila", "O'Neil", "R&D", "a>b", "<<fim>>", "Ltda.",
    "S/A", "n\xba", "CEP", "06010-000", "SP", "RJ", "MG", "BA", "PE",
]


def valor(rng):
    inteiro = rng.randint(0, 99999)
    milhar = f"{inteiro // 1000}.{inteiro % 1000:03d}" if inteiro >= 1000 else str(inteiro)
    return f"R$ {milhar},{rng.randint(0, 99):02d}"


def corpo_de_linha(rng):
    """The text of a data line after its code: 49 to 89 characters, so that
    with the code the line holds 60 to 100."""
    alvo = rng.randint(49, 89)
    partes = []
    tamanho = 0
    while tamanho < alvo:
        p = valor(rng) if rng.random() < 0.12 else rng.choice(PALAVRAS)
        partes.append(p)
        tamanho += len(p) + 1
    texto = " ".join(partes)[:alvo].rstrip("\\")
    return texto.ljust(49)


def linha_de_dados(numero, corpo):
    """One data line, ending in a line feed. It opens with a ten-digit code
    (the barcode field: content is cut at the first blank) and never begins
    with a full stop or a colon, which the reader would take for a section
    end or a page end."""
    return f"{numero:010d} {corpo}\n"


def escreve_spool(saida, paginas, jobs, semente):
    rng = random.Random(semente)
    jobs = max(1, min(jobs, paginas))
    # Pages per job, as even as possible.
    por_job = [paginas // jobs + (1 if j < paginas % jobs else 0) for j in range(jobs)]
    # Drawing every word of every line makes big spools slow to write; lines
    # are drawn from a pool instead, each with a code of its own.
    corpos_sorteados = [corpo_de_linha(rng) for _ in range(8192)]
    numero = 0
    pagina = 0
    buf = []
    for paginas_do_job in por_job:
        buf.append("APA01QTD03\n")
        for p in range(paginas_do_job):
            pagina += 1
            cabecalho = f"COMPANHIA DE ENERGIA & SANEAMENTO   FATURA {pagina:08d}   FOLHA {p + 1:06d}\n"
            if p > 0:
                sorteio = rng.random()
                if sorteio < 0.10:
                    buf.append("SALTA_PAGINA\n")
                elif sorteio < 0.20:
                    # A form feed that opens the next line; the reader drops
                    # the byte after it, so give it a blank to drop.
                    cabecalho = "\f " + cabecalho
                else:
                    buf.append("\f\n")
            buf.append(cabecalho)
            corpos = rng.choices(corpos_sorteados, k=SECOES * LINHAS_POR_SECAO)
            for s in range(SECOES):
                buf.append(f".secao {s + 1}\n")
                for c in corpos[s * LINHAS_POR_SECAO:(s + 1) * LINHAS_POR_SECAO]:
                    numero += 1
                    buf.append(linha_de_dados(numero, c))
            if len(buf) > 4096:
                saida.write("".join(buf).encode("latin-1"))
                buf.clear()
    saida.write("".join(buf).encode("latin-1"))


def coord(rng, lo, hi):
    # Three decimals now and then, so that rounding to two is exercised.
    casas = 3 if rng.random() < 0.3 else 2
    return f"{rng.uniform(lo, hi):.{casas}f}"


def fixos_frente(rng):
    return [
        "RETANG 0.30 0.30 7.70 10.40 0 1",
        "RETANG 0.50 1.20 7.30 2.00 10 1",
        "RETANGA 0.50 3.40 7.30 1.50 0101 3",
        "LINHA 0.50 5.00 7.80 5.00 2",
        "LINHA 0.50 5.50 7.80 5.50",
        "IMAGEM 0.60 0.40 1.50 0.60 logo.bmp 1",
        "IMAGEM 6.20 0.40 1.40 0.60 selo.bmp",
        'TEXTO 2.30 0.50 A12 N "COMPANHIA DE ENERGIA & SANEAMENTO"',
        'TEXTO C10 0.80 C10 "" "Fatura de servi\\,cos <2\\-a via> \'original\'"',
        f"TEXTO {coord(rng, 0.5, 1.0)} 10.50 A8 I \"Emitida em S\\~ao Paulo - 'Ag\\^encia Centro'\"",
    ]


def fixos_verso(rng):
    return [
        "RETANG 0.30 0.30 7.70 10.40 0 1",
        "LINHA 0.50 2.00 7.80 2.00 1",
        "IMAGEM 0.60 0.40 1.50 0.60 verso.bmp",
        'TEXTO 0.60 1.00 A10 N "Informa\\,c\\~oes importantes"',
        f'TEXTO {coord(rng, 0.5, 1.0)} 10.00 A8 "" "Central de atendimento & ouvidoria <24h>"',
    ]


class Variaveis:
    """Builds the variable objects, handing out data lines in section order."""

    # The repeating mix; the letter says whether the object consumes a line.
    CICLO = ["CAPTURA", "INPUT", "MOSTRA", "INPUT", "CODBAR", "CODBAR2", "INPUT", "MD5",
             "MOSTRA", "MD5V"]
    # What a line consumer becomes once the page's lines are all spoken for.
    SUBSTITUTO = {"CAPTURA": "MOSTRA", "INPUT": "MOSTRA", "CODBAR": "CODBAR2", "MD5": "MD5V"}

    def __init__(self, rng):
        self.rng = rng
        self.linhas = 0
        self.nomes = []
        self.capturas = 0
        self.uso = 0

    def secao(self):
        s = 1 + self.linhas // LINHAS_POR_SECAO
        self.linhas += 1
        return s

    def nome(self):
        self.uso += 1
        return self.nomes[self.uso % len(self.nomes)]

    def fonte(self):
        return self.rng.choice(["A10", "A12", "C10", "C12", "A8"])

    def atrib(self):
        return self.rng.choice(['""', "N", "I", "NI"])

    def objeto(self, i):
        r = self.rng
        cmd = self.CICLO[i % len(self.CICLO)]
        if cmd in self.SUBSTITUTO and self.linhas >= SECOES * LINHAS_POR_SECAO:
            cmd = self.SUBSTITUTO[cmd]
        x, y = coord(r, 0.5, 7.5), coord(r, 0.5, 10.5)
        if cmd == "CAPTURA":
            self.capturas += 1
            c = self.capturas
            novos = [f"CLI{c:03d}", f"END{c:03d}", f"VAL{c:03d}"]
            self.nomes.extend(novos)
            return (f"CAPTURA {self.secao()} {novos[0]}:12:30 {novos[1]}:20:40 "
                    f"{novos[2]}:45:16")
        if cmd == "INPUT":
            return f"INPUT {x} {y} {self.fonte()} {self.atrib()} {self.secao()}"
        if cmd == "MOSTRA":
            return f"MOSTRA {x} {y} {self.fonte()} {self.atrib()} {self.nome()}"
        if cmd == "CODBAR":
            return f"CODBAR {x} {y} {r.choice([30, 40, 50])} I25 {self.secao()}"
        if cmd == "CODBAR2":
            return f"CODBAR2 {x} {y} 40 C128 {self.nome()}"
        if cmd == "MD5":
            return f"MD5 {x} {y} {self.fonte()} {self.atrib()} {self.secao()}"
        pares = [f"N8 {self.nome()}", f"X10 {self.nome()}", f"N6 {self.nome()}",
                 f"X5 {self.nome()}", "- NADA", "- NADA"]
        return f"MD5V {x} {y} {self.fonte()} {self.atrib()} " + " ".join(pares)


def escreve_formato(saida, objetos, verso, semente):
    rng = random.Random(semente)
    linhas = [
        f"# Carga de medida: {OBJETOS_FIXOS} objetos fixos, {objetos} variaveis"
        + (", com verso" if verso else ""),
        "MARCA 1",
        "PAPEL A4",
        "ORIENTACAO RETRATO",
    ]
    if verso:
        linhas.append("DUPLEX")
    linhas += fixos_frente(rng)
    v = Variaveis(rng)
    atras = max(1, objetos // 10) if verso else 0
    frente = objetos - atras
    linhas += [v.objeto(i) for i in range(frente)]
    if verso:
        linhas.append("VERSO")
        linhas += fixos_verso(rng)
        linhas += [v.objeto(i) for i in range(frente, objetos)]
    saida.write(("\n".join(linhas) + "\n").encode("latin-1"))


def main(argv):
    ap = argparse.ArgumentParser(description="Seeded workloads for folimar.")
    sub = ap.add_subparsers(dest="tipo", required=True)
    sp = sub.add_parser("spool", help="a spool of N pages")
    sp.add_argument("--paginas", type=int, required=True)
    sp.add_argument("--jobs", type=int, default=4)
    sp.add_argument("--semente", type=int, default=1)
    sp.add_argument("saida")
    fp = sub.add_parser("formato", help="a format file with K variable objects")
    fp.add_argument("--objetos", type=int, required=True)
    fp.add_argument("--verso", action="store_true")
    fp.add_argument("--semente", type=int, default=1)
    fp.add_argument("saida")
    a = ap.parse_args(argv)
    with open(a.saida, "wb") as f:
        if a.tipo == "spool":
            escreve_spool(f, a.paginas, a.jobs, a.semente)
        else:
            if a.objetos < 1:
                ap.error("--objetos must be at least 1")
            escreve_formato(f, a.objetos, a.verso, a.semente)


if __name__ == "__main__":
    main(sys.argv[1:])
