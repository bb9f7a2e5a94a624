#!/usr/bin/env python3
"""The pages of a folimar output stream, written as XSL-FO, for timing an
XSL-FO engine on the same pages as folimar-pdf.

    gera_fo.py --suporte LIB [--imagens DIR] [--config XCONF] ENTRADA SAIDA.fo

ENTRADA is what folimar wrote (one or more documents, with the printer
sequences of the rounded rectangles and the signature texts before and
between their lines). Every page side becomes one fo:page-sequence of
absolutely placed block containers, each drawing what the side's element
draws:

- texto: its text at x (centred on the page width for x -1.00) with its
  baseline at y; fonts C<n> Liberation Mono, other letters Liberation Sans,
  n points (10 for none or 0), N bold, I italic;
- linha: a horizontal or vertical rule of its thickness in points (the
  workloads draw no other), anything else a rule along its bounding box;
- retangulo: a box with a fill of cinza percent black and an outline of
  borda points;
- imagem: the file, looked for in --imagens, scaled to the box;
- codbar: the bars of the support library's pattern (LIB is its shared
  library), narrow module 0.01 in, each bar a filled box; content the
  symbology cannot encode, and unknown kinds, a grey frame (boxes cost the
  engine less time than a drawing of the bars in SVG, by a tenth);
- the rounded rectangle (picture frame and plot): a box inset by the
  thickness, the pen width in millimetres, rounded corners of 0.1 in by the
  engine's corner-radius extension;
- the signature text: the digest at the cursor (dots of 1/300 in, x from a
  margin of 72 dots), in the face, weight, style and size that the font
  selections chose.

With --config, also writes the engine's configuration that names the four
faces of each family (found with fc-match) to be embedded, as the renderer
embeds them.
"""

import argparse
import ctypes
import html
import os
import re
import subprocess
import sys
from xml.sax.saxutils import escape, quoteattr

DPI = 300
MARGEM_X = 72  # dots: the converter's left margin for the printer sequences
MODULO = 0.01  # inches: the narrow module of a barcode
RAIO = 30  # dots: the corner radius of a rounded rectangle

FAMILIAS = {"sans": "Liberation Sans", "mono": "Liberation Mono"}

# Baseline below the top of a one-line block whose line height is the font
# size, as a fraction of the size: half of (1 + ascender - descender), with
# the ascender and descender of the two faces' horizontal header.
BASE = {"sans": (1 + 0.905 - 0.212) / 2, "mono": (1 + 0.833 - 0.300) / 2}

PAPEIS = {
    ("CARTA", "RETRATO"): (8.5, 11.0),
    ("CARTA", "PAISAGEM"): (11.0, 8.5),
    ("A4", "RETRATO"): (210 / 25.4, 297 / 25.4),
    ("A4", "PAISAGEM"): (297 / 25.4, 210 / 25.4),
}


def pol(v):
    return f"{v:.4f}in"


def caixa(esq, topo, larg, alt, estilo=""):
    return (f'<fo:block-container absolute-position="absolute" left="{pol(esq)}" '
            f'top="{pol(topo)}" width="{pol(max(larg, 0))}" height="{pol(max(alt, 0))}"'
            f'{estilo}><fo:block/></fo:block-container>')


class Barras:
    """Bar patterns from the support library."""

    def __init__(self, caminho):
        self.lib = ctypes.CDLL(caminho)
        self.buf = ctypes.create_string_buffer(512)
        self.cache = {}

    def padrao(self, tipo, conteudo):
        t = tipo.upper()
        nomes = {"I25": "i25", "C128": "code128c", "128C": "code128c", "C39": "code39",
                 "39": "code39"}
        if t not in nomes:
            return None
        chave = (nomes[t], conteudo)
        if chave not in self.cache:
            f = getattr(self.lib, nomes[t])
            n = f(conteudo.encode("latin-1"), self.buf)
            if n < 0:
                self.cache[chave] = None
            else:
                bits = self.buf.raw[: (n + 7) // 8]
                mods = [(bits[i // 8] >> (7 - i % 8)) & 1 for i in range(n)]
                barras = []  # (first module, modules)
                i = 0
                while i < n:
                    if mods[i]:
                        j = i
                        while j < n and mods[j]:
                            j += 1
                        barras.append((i, j - i))
                        i = j
                    else:
                        i += 1
                self.cache[chave] = barras
        return self.cache[chave]


class Pagina:
    """The state of the page side being read and of the printer sequences."""

    def __init__(self, saida, barras, imagens):
        self.saida = saida
        self.barras = barras
        self.imagens = imagens
        self.formato = "CARTA"
        self.orientacao = "RETRATO"
        self.itens = []
        self.lados = 0
        # Printer state: cursor in dots, frame size in decipoints, font.
        self.cx = 0
        self.cy = 0
        self.quadro = (0, 0)
        self.negrito = False
        self.italico = False
        self.face = "mono"
        self.tamanho = 10.0

    # -- elements of the document --------------------------------------

    def texto(self, x, y, fonte, atrib, buf):
        face = "mono" if fonte[:1] == "C" else "sans"
        m = re.match(r"\s*[+-]?\d+", fonte[1:])
        tamanho = int(m.group()) if m else 0
        if tamanho <= 0:
            tamanho = 10
        self.escreve_texto(x, y, face, tamanho, "N" in atrib, "I" in atrib, buf)

    def escreve_texto(self, x, y, face, tamanho, negrito, italico, texto):
        texto = "".join(c for c in texto if c >= " " and not "\x7f" <= c <= "\x9f")
        topo = y - BASE[face] * tamanho / 72
        estilo = (f' font-family="{FAMILIAS[face]}" font-size="{tamanho}pt"'
                  f' line-height="{tamanho}pt"')
        if negrito:
            estilo += ' font-weight="bold"'
        if italico:
            estilo += ' font-style="italic"'
        if x == -1:
            lugar = f'left="0in" width="{pol(self.largura())}"'
            estilo += ' text-align="center"'
        else:
            lugar = f'left="{pol(x)}" width="30in"'
        self.itens.append(
            f'<fo:block-container absolute-position="absolute" {lugar} top="{pol(topo)}">'
            f'<fo:block{estilo} white-space-collapse="false" wrap-option="no-wrap">'
            f'{escape(texto)}</fo:block></fo:block-container>')

    def linha(self, x1, y1, x2, y2, espessura):
        e = espessura / 72
        if y1 == y2:
            self.itens.append(caixa(min(x1, x2), y1 - e / 2, abs(x2 - x1), e,
                                    ' background-color="black"'))
        else:
            self.itens.append(caixa(min(x1, x2) - e / 2, min(y1, y2), max(abs(x2 - x1), e),
                                    abs(y2 - y1), ' background-color="black"'))

    def retangulo(self, x1, y1, x2, y2, cinza, borda):
        estilo = ""
        if cinza > 0:
            nivel = round(255 * (1 - min(cinza, 100) / 100))
            estilo += f' background-color="#{nivel:02x}{nivel:02x}{nivel:02x}"'
        if borda > 0:
            estilo += f' border="{borda}pt solid black"'
        b = max(borda, 0) / 72
        # The outline is centred on the rectangle's edges.
        self.itens.append(caixa(min(x1, x2) - b / 2, min(y1, y2) - b / 2,
                                abs(x2 - x1) - b, abs(y2 - y1) - b, estilo))

    def imagem(self, x, y, largura, altura, arquivo):
        caminho = os.path.join(self.imagens, arquivo)
        if not os.path.exists(caminho):
            self.itens.append(caixa(x, y, largura, altura, ' border="0.5pt solid gray"'))
            return
        self.itens.append(
            f'<fo:block-container absolute-position="absolute" left="{pol(x)}" top="{pol(y)}" '
            f'width="{pol(largura)}" height="{pol(altura)}"><fo:block line-height="0">'
            f'<fo:external-graphic src={quoteattr("file:" + os.path.abspath(caminho))} '
            f'content-width="{pol(largura)}" content-height="{pol(altura)}" '
            f'scaling="non-uniform"/></fo:block></fo:block-container>')

    def codbar(self, x, y, altura, tipo, conteudo):
        h = altura / 72
        barras = self.barras.padrao(tipo, conteudo)
        if not barras:
            self.itens.append(caixa(x, y, 1.0, h, ' border="1pt solid gray"'))
            return
        for inicio, mods in barras:
            self.itens.append(caixa(x + inicio * MODULO, y, mods * MODULO, h,
                                    ' background-color="black"'))

    # -- printer sequences ----------------------------------------------

    def retanga(self, plot):
        w = self.quadro[0] * DPI / 720
        h = self.quadro[1] * DPI / 720
        t = 0
        pena = 0.0
        centros = set()
        for cmd, args in re.findall(r"([A-Z]{2})([^;]*);", plot):
            nums = [float(a) for a in args.split(",") if a]
            if cmd == "PW" and nums:
                pena = nums[0]
            elif cmd == "PU" and nums:
                t = nums[0]
            elif cmd == "AA" and len(nums) >= 2:
                centros.add((round(nums[0]), round(nums[1])))
        cantos = {
            "before-start": (t + RAIO, t + RAIO),
            "before-end": (w - t - RAIO, t + RAIO),
            "after-end": (w - t - RAIO, h - t - RAIO),
            "after-start": (t + RAIO, h - t - RAIO),
        }
        p = pena / 25.4
        estilo = f' border="{pena:.3f}mm solid black"' if pena > 0 else ""
        for nome, centro in cantos.items():
            if (round(centro[0]), round(centro[1])) in centros:
                estilo += f' fox:border-{nome}-radius="{pol(RAIO / DPI)}"'
        esq = (self.cx + MARGEM_X + t) / DPI - p / 2
        topo = (self.cy + t) / DPI - p / 2
        self.itens.append(caixa(esq, topo, (w - 2 * t) / DPI - p, (h - 2 * t) / DPI - p, estilo))

    def assinatura(self, digest):
        self.escreve_texto((self.cx + MARGEM_X) / DPI, self.cy / DPI, self.face, self.tamanho,
                           self.negrito, self.italico, digest)

    def sequencias(self, s):
        """Interprets the printer sequences at the start of s; returns the rest."""
        while s.startswith("\x1b") or (s[:1] in "0123456789abcdef" and re.match(r"[0-9a-f.]{39}", s)):
            m = re.match(r"[0-9a-f]{4}(\.[0-9a-f]{4}){7}", s)
            if m:
                self.assinatura(m.group())
                s = s[m.end():]
                continue
            m = re.match(r"\x1b%1B(.*?)\x1b%1A", s, re.S)
            if m:
                self.retanga(m.group(1))
                s = s[m.end():]
                continue
            m = re.match(r"\x1b([*(])([a-z])((?:-?\d+(?:\.\d+)?[a-z])*)(-?\d+(?:\.\d+)?)([A-Z])", s)
            if not m:
                raise SystemExit(f"gera_fo.py: unknown sequence {s[:20]!r}")
            grupo = m.group(1) + m.group(2)
            partes = re.findall(r"(-?\d+(?:\.\d+)?)([a-zA-Z])", m.group(3) + m.group(4) + m.group(5))
            for valor, letra in partes:
                v = float(valor)
                if grupo == "*p" and letra == "X":
                    self.cx = int(v)
                elif grupo == "*p" and letra == "Y":
                    self.cy = int(v)
                elif grupo == "*c" and letra == "x":
                    self.quadro = (v, self.quadro[1])
                elif grupo == "*c" and letra == "Y":
                    self.quadro = (self.quadro[0], v)
                elif grupo == "(s" and letra == "B":
                    self.negrito = v >= 3
                elif grupo == "(s" and letra == "S":
                    self.italico = v == 1
                elif grupo == "(s" and letra == "t":
                    self.face = "mono" if v == 4099 else "sans"
                elif grupo == "(s" and letra == "H":
                    self.face = "mono"
                    self.tamanho = round(120 / v, 1) if v > 0 else 10.0
                elif grupo == "(s" and letra == "V":
                    self.face = "sans"
                    self.tamanho = v
            s = s[m.end():]
        return s

    # -- page sides -----------------------------------------------------

    def largura(self):
        return PAPEIS.get((self.formato, self.orientacao), (8.5, 11.0))[0]

    def fecha_lado(self):
        mestre = f"{self.formato}-{self.orientacao}"
        self.saida.write(f'<fo:page-sequence master-reference="{mestre}">'
                         f'<fo:flow flow-name="xsl-region-body">\n')
        if not self.itens:
            self.itens.append("<fo:block/>")
        self.saida.write("\n".join(self.itens))
        self.saida.write("\n</fo:flow></fo:page-sequence>\n")
        self.itens = []
        self.lados += 1


ELEMENTOS = {
    "texto": (("x", float), ("y", float), ("fonte", str), ("atrib", str), ("buf", str)),
    "linha": (("x1", float), ("y1", float), ("x2", float), ("y2", float), ("espessura", int)),
    "retangulo": (("x1", float), ("y1", float), ("x2", float), ("y2", float), ("cinza", int),
                  ("borda", int)),
    "imagem": (("x", float), ("y", float), ("largura", float), ("altura", float),
               ("arquivo", str)),
    "codbar": (("x", float), ("y", float), ("altura", int), ("tipo", str), ("conteudo", str)),
}


def converte(entrada, saida, barras, imagens):
    saida.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<fo:root xmlns:fo="http://www.w3.org/1999/XSL/Format"'
                ' xmlns:fox="http://xmlgraphics.apache.org/fop/extensions">\n'
                '<fo:layout-master-set>\n')
    for (formato, orientacao), (w, h) in PAPEIS.items():
        saida.write(f'<fo:simple-page-master master-name="{formato}-{orientacao}" '
                    f'page-width="{pol(w)}" page-height="{pol(h)}" margin="0in">'
                    f'<fo:region-body margin="0in"/></fo:simple-page-master>\n')
    saida.write("</fo:layout-master-set>\n")
    pag = Pagina(saida, barras, imagens)
    elemento = None
    campos = {}
    for bruta in entrada:
        linha = pag.sequencias(bruta.decode("latin-1").rstrip("\n"))
        if not linha:
            continue
        if elemento:
            m = re.fullmatch(r"    <(\w+)>(.*)</\1>", linha)
            if m:
                campos[m.group(1)] = html.unescape(m.group(2))
                continue
            if linha == f"</{elemento}>":
                args = [tipo(campos.get(nome, "0") or ("0" if tipo is not str else ""))
                        for nome, tipo in ELEMENTOS[elemento]]
                getattr(pag, elemento)(*args)
                elemento = None
                continue
            raise SystemExit(f"gera_fo.py: unexpected line in <{elemento}>: {linha[:60]!r}")
        m = re.fullmatch(r"<(\w+)>", linha)
        if m and m.group(1) in ELEMENTOS:
            elemento = m.group(1)
            campos = {}
            continue
        m = re.fullmatch(r"<(formato|orientacao)>(.*)</\1>", linha)
        if m:
            setattr(pag, m.group(1), m.group(2))
            continue
        if linha == "<salta_pagina />":
            pag.fecha_lado()
            continue
        if linha.startswith("<?xml") or linha in ("<pdf>", "</pdf>", "<duplex />"):
            continue
        raise SystemExit(f"gera_fo.py: unexpected line: {linha[:60]!r}")
    saida.write("</fo:root>\n")
    return pag.lados


def escreve_config(caminho):
    fontes = []
    for face, familia in FAMILIAS.items():
        for peso, estilo, pedido in (("normal", "normal", ""), ("bold", "normal", ":bold"),
                                     ("normal", "italic", ":italic"),
                                     ("bold", "italic", ":bold:italic")):
            arquivo = subprocess.run(["fc-match", "-f", "%{file}", familia + pedido],
                                     capture_output=True, text=True, check=True).stdout
            fontes.append(f'<font embed-url={quoteattr("file:" + arquivo)}>'
                          f'<font-triplet name="{familia}" style="{estilo}" weight="{peso}"/>'
                          f"</font>")
    with open(caminho, "w") as f:
        f.write('<?xml version="1.0"?>\n<fop version="1.0"><renderers>'
                '<renderer mime="application/pdf"><fonts>\n' + "\n".join(fontes) +
                "\n</fonts></renderer></renderers></fop>\n")


def main(argv):
    ap = argparse.ArgumentParser(description="A folimar stream as XSL-FO.")
    ap.add_argument("--suporte", required=True, help="the support library (shared)")
    ap.add_argument("--imagens", default=".", help="where image files are looked for")
    ap.add_argument("--config", help="also write the engine's font configuration here")
    ap.add_argument("entrada")
    ap.add_argument("saida")
    a = ap.parse_args(argv)
    barras = Barras(a.suporte)
    with open(a.entrada, "rb") as e, open(a.saida, "w", encoding="utf-8") as s:
        lados = converte(e, s, barras, a.imagens)
    if a.config:
        escreve_config(a.config)
    print(lados)


if __name__ == "__main__":
    main(sys.argv[1:])
