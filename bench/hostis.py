#!/usr/bin/env python3
"""Time and peak memory of folimar-pdf on hostile streams, as they grow, and
of folimar on spools without end.

    hostis.py --pdf FOLIMAR-PDF --folimar FOLIMAR --saida FOLDER [--rapido]

Every row is one kind of stream (or, for the last, of part) that a few
kilobytes once made cost minutes or gigabytes; each is measured at growing sizes, and what matters is that
the time stays about proportional to the input and the peak resident memory
flat. Each run goes under /usr/bin/time -v (as bench/run measures), the PDF
into the work folder; its status is recorded (every row ends with status 0:
what goes beyond a bound is dropped with a warning, but for the names row,
whose status is 255 past the bound of distinct names). Writes FOLDER/hostis.tsv
and FOLDER/hostis.md and prints the table.

The converter's rows give a spool that never ends (/dev/zero, as a file and
through a pipe, and `yes` through a pipe) so many seconds before a SIGTERM:
folimar runs under /usr/bin/time -v too, and what it wrote (its page file,
the copy of the pipe) is read from /proc/PID/io every 5 ms as it runs; they
go into a second table.
"""

import argparse
import os
import re
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

DECL = b'<?xml version="1.0"?>\n<pdf>'
FIM = b"<salta_pagina /></pdf>\n"


def imagem(nome, tamanho=100):
    return (b"<imagem><x>0</x><y>0</y><largura>%d</largura><altura>%d</altura>"
            b"<arquivo>%s</arquivo></imagem>" % (tamanho, tamanho, nome))


def png_enorme(caminho):
    def bloco(tipo, dados):
        return struct.pack(">I", len(dados)) + tipo + dados + struct.pack(">I", zlib.crc32(tipo + dados))
    # 16000 x 16000 grey pixels claimed; the data of a few rows only.
    dados = zlib.compress(b"\0" * 16001 * 16)
    with open(caminho, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + bloco(b"IHDR", struct.pack(">IIBBBBB", 16000, 16000, 8, 0, 0, 0, 0))
                + bloco(b"IDAT", dados) + bloco(b"IEND", b""))


def bmp_esparso(caminho):
    # A one-bit BMP whose header claims 4 GiB of pixels, a sparse file that long.
    cab = b"BM" + struct.pack("<IHHI", 0xffffff3e, 0, 0, 62) + struct.pack("<IiiHH", 40, 65536, 65535, 1, 1)
    with open(caminho, "wb") as f:
        f.write(cab + bytes(62 - len(cab)))
        f.truncate(0xffffff3e)


def png_grande(caminho, valor):
    """A grey PNG of 4096 x 4096 pixels, the largest the renderer takes: 64 MiB once decoded."""
    def bloco(tipo, dados):
        return struct.pack(">I", len(dados)) + tipo + dados + struct.pack(">I", zlib.crc32(tipo + dados))
    dados = zlib.compress((b"\0" + bytes([valor % 256]) * 4096) * 4096, 1)
    with open(caminho, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + bloco(b"IHDR", struct.pack(">IIBBBBB", 4096, 4096, 8, 0, 0, 0, 0))
                + bloco(b"IDAT", dados) + bloco(b"IEND", b""))


def pngs_grandes(n, pasta):
    for i in range(n):
        png_grande(os.path.join(pasta, "g%d.png" % i), i)
    return DECL + b"".join(imagem(b"g%d.png" % i, 1) for i in range(n)) + FIM


def nomes_de_um(n, pasta):
    png_grande(os.path.join(pasta, "g.png"), 0)
    return DECL + b"".join(imagem(b"./" * i + b"g.png", 1) for i in range(n)) + FIM


def faltando(n, pasta):
    return DECL + b"".join(imagem(b"falta-%d.bmp" % i) for i in range(n)) + FIM


def pngs(n, pasta):
    for i in range(n):
        png_enorme(os.path.join(pasta, "g%d.png" % i))
    return DECL + b"".join(imagem(b"g%d.png" % i, 1) for i in range(n)) + FIM


def bmps(n, pasta):
    for i in range(n):
        bmp_esparso(os.path.join(pasta, "g%d.bmp" % i))
    return DECL + b"".join(imagem(b"g%d.bmp" % i, 1) for i in range(n)) + FIM


def atributos(n, pasta):
    return DECL + b"<salta_pagina " + b" ".join(b'a%d="1"' % i for i in range(n)) + b"/></pdf>\n"


def nomes(n, pasta):
    return DECL + b"".join(b"<e%d/>" % i for i in range(n)) + FIM


def texto(megabytes, pasta):
    t = b"<texto><x>1</x><y>1</y><fonte>A10</fonte><buf>" + b"a" * 60000 + b"</buf></texto>\n"
    return DECL + t * int(megabytes * 1e6 / len(t)) + FIM


def parte_com_livres(milhoes, pasta, pdf):
    """A part of --parte whose cross-reference table runs on with millions
    of free entries (20 bytes each), sealed again: the joiner's memory must
    follow the objects used, not the table."""
    uma = os.path.join(pasta, "uma.xml")
    with open(uma, "wb") as f:
        f.write(DECL + b"<texto><x>1</x><y>1</y><fonte>A10</fonte><buf>p</buf></texto>" + FIM)
    base = os.path.join(pasta, "base.pdf")
    subprocess.run([pdf, "-q", "--parte", "1/1", "-o", base, uma], check=True)
    d = open(base, "rb").read()
    d = d[:d.rindex(b"%folimar-selo")]
    m = re.search(rb"xref\n0 (\d+)\n", d)
    usados = int(m.group(1))
    livres = int(milhoes * 1e6)
    trailer = d.index(b"trailer", m.end())
    fim = d[trailer:].replace(b"/Size %d" % usados, b"/Size %d" % (usados + livres), 1)
    corpo = (d[:m.start()] + b"xref\n0 %d\n" % (usados + livres) + d[m.end():trailer]
             + b"0000000000 00000 f \n" * livres + fim)
    import hashlib
    parte = os.path.join(pasta, "livres.pdf")
    with open(parte, "wb") as f:
        f.write(corpo + b"%folimar-selo md5=" + hashlib.md5(corpo).hexdigest().encode() + b"\n")
    return [parte]


# name, what it is, generator, sizes, extra options; a generator that
# gives a list gives the parts of --junta

LINHAS = [
    ("imagens ausentes", "missing images of 100 x 100 in on one side", faltando, [100, 1000, 10000], []),
    ("imagens ausentes, PNG", "the same, drawn into PNG images at 50 dpi", faltando, [100, 1000, 10000],
     ["--png", "{trabalho}/png", "--dpi", "50"]),
    ("PNG de 16000 x 16000", "PNG files that claim 16000 x 16000 pixels", pngs, [1, 4, 16], []),
    ("BMP esparso de 4 GiB", "sparse BMP files that claim 4 GiB", bmps, [1, 2, 4], []),
    ("atributos", "attributes on one element", atributos, [10000, 100000, 200000, 400000], []),
    ("nomes desconhecidos", "distinct unknown element names (past 4,096: an error)", nomes,
     [4000, 50000, 500000, 1000000], []),
    ("texto numa pagina", "megabytes of text on one side", texto, [6.5, 65, 130], []),
    ("tabela de uma parte", "millions of free entries in a part's table (--junta)", parte_com_livres,
     [0.1, 1, 4, 10], []),
    ("PNG 4096 x 4096 distintos", "distinct 4096 x 4096 PNG images on one side (past the first, frames)",
     pngs_grandes, [1, 5, 10, 20], []),
    ("nomes de um PNG", "names of one 4096 x 4096 PNG on one side (g.png, ./g.png, ././g.png ...)",
     nomes_de_um, [1, 10, 100], []),
]

# The converter on spools without end: name, what it is, the spool, what
# feeds it through a pipe (or none), the seconds before a SIGTERM.
SPOOLS = [
    ("spool sem fim", "seconds before SIGTERM, folimar on /dev/zero", "/dev/zero", None, [1, 10, 30]),
    ("spool sem fim, tubo", "the same, /dev/zero through a pipe", "-", ["cat", "/dev/zero"], [1, 10, 30]),
    ("linhas sem fim, tubo", "the same, `yes` through a pipe (short lines: no bound)", "-", ["yes"],
     [1, 5, 10]),
]


def mede(pdf, opcoes, entrada, trabalho):
    tv = os.path.join(trabalho, "tv.txt")
    if isinstance(entrada, list):
        cmd = ["/usr/bin/time", "-v", "-o", tv, pdf, "-q", "--junta", "-o",
               os.path.join(trabalho, "h.pdf")] + entrada
    else:
        cmd = ["/usr/bin/time", "-v", "-o", tv, pdf, "-q", "--images", os.path.join(trabalho, "img"),
               "-o", os.path.join(trabalho, "h.pdf")] + [o.format(trabalho=trabalho) for o in opcoes] + [entrada]
    r = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    texto_tv = open(tv).read()
    h, m, s = re.search(r"Elapsed \(wall clock\) time.*: (?:(\d+):)?(\d+):([\d.]+)", texto_tv).groups()
    tempo = int(h or 0) * 3600 + int(m) * 60 + float(s)
    rss = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", texto_tv).group(1))
    return tempo, rss, r.returncode


def escritos(pid):
    try:
        with open(f"/proc/{pid}/io") as f:
            for linha in f:
                if linha.startswith("wchar:"):
                    return int(linha.split()[1])
    except OSError:
        pass
    return 0


def filho(pid):
    """The child of `pid`, once it has one."""
    while True:
        try:
            with open(f"/proc/{pid}/task/{pid}/children") as f:
                filhos = f.read().split()
        except OSError:
            return None
        if filhos:
            return int(filhos[0])
        time.sleep(0.001)


def mede_spool(folimar, spool, fonte, segundos, trabalho):
    """Wall time, peak RSS (KiB), bytes written (sampled every 5 ms),
    seconds from the SIGTERM to the end (None when the run ended first) and
    status of folimar, under /usr/bin/time -v as the renderer's rows: a
    process started here would count this script's own memory as its peak."""
    fmt = os.path.join(trabalho, "x.fmt")
    with open(fmt, "w") as f:
        f.write('INPUT 1 1 C10 "" 0\n')
    tmp = os.path.join(trabalho, "tmp")
    os.makedirs(tmp, exist_ok=True)
    tv = os.path.join(trabalho, "tv.txt")
    inicio = time.monotonic()
    origem = subprocess.Popen(fonte, stdout=subprocess.PIPE) if fonte else None
    p = subprocess.Popen(["/usr/bin/time", "-v", "-o", tv, folimar, "--quiet", spool, fmt],
                         stdin=origem.stdout if origem else subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL, env=dict(os.environ, TMPDIR=tmp))
    if origem:
        origem.stdout.close()
    conversor = filho(p.pid)
    maior, sinal = 0, None
    while conversor is not None and p.poll() is None:
        maior = max(maior, escritos(conversor))
        if sinal is None and time.monotonic() - inicio >= segundos:
            os.kill(conversor, signal.SIGTERM)
            sinal = time.monotonic()
        time.sleep(0.005)
    p.wait()
    fim = time.monotonic()
    if origem:
        origem.kill()
        origem.wait()
    texto_tv = open(tv).read()
    rss = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", texto_tv).group(1))
    m = re.search(r"Command terminated by signal (\d+)", texto_tv)
    s = 128 + int(m.group(1)) if m else int(re.search(r"Exit status: (\d+)", texto_tv).group(1))
    return fim - inicio, rss, maior, (fim - sinal) if sinal else None, s


def main():
    a = argparse.ArgumentParser()
    a.add_argument("--pdf", required=True)
    a.add_argument("--folimar", required=True)
    a.add_argument("--saida", required=True)
    a.add_argument("--rapido", action="store_true", help="the two smallest sizes only")
    o = a.parse_args()
    linhas = []
    with tempfile.TemporaryDirectory() as trabalho:
        for nome, oque, gera, tamanhos, opcoes in LINHAS:
            for tamanho in tamanhos[:2] if o.rapido else tamanhos:
                img = os.path.join(trabalho, "img")
                subprocess.run(["rm", "-rf", img, os.path.join(trabalho, "png")], check=True)
                os.makedirs(img)
                if gera is parte_com_livres:
                    entrada = gera(tamanho, trabalho, o.pdf)
                    kb = sum(os.path.getsize(p) for p in entrada) / 1024
                else:
                    entrada = os.path.join(trabalho, "e.xml")
                    with open(entrada, "wb") as f:
                        f.write(gera(tamanho, img))
                    kb = os.path.getsize(entrada) / 1024
                tempo, rss, status = mede(o.pdf, opcoes, entrada, trabalho)
                print(f"{nome:24} {tamanho:>9} {kb:>10.0f} KiB {tempo:7.2f} s {rss / 1024:7.1f} MiB status {status}",
                      file=sys.stderr)
                linhas.append((nome, oque, tamanho, kb, tempo, rss, status))
        spools = []
        for nome, oque, spool, fonte, tamanhos in SPOOLS:
            for segundos in tamanhos[:2] if o.rapido else tamanhos:
                tempo, rss, escrito, depois, status = mede_spool(o.folimar, spool, fonte, segundos, trabalho)
                d = "-" if depois is None else f"{depois:.2f}"
                print(f"{nome:24} {segundos:>9} s {tempo:7.2f} s {rss / 1024:7.1f} MiB {escrito / 2**20:9.0f} MiB "
                      f"after SIGTERM {d} s status {status}", file=sys.stderr)
                spools.append((nome, oque, segundos, tempo, rss, escrito, depois, status))
    os.makedirs(o.saida, exist_ok=True)
    with open(os.path.join(o.saida, "hostis.tsv"), "w") as f:
        f.write("linha\tn\tentrada_kib\ttempo_s\trss_kib\tstatus\n")
        for nome, _, n, kb, t, rss, s in linhas:
            f.write(f"{nome}\t{n}\t{kb:.0f}\t{t:.2f}\t{rss}\t{s}\n")
        f.write("\nlinha\tsegundos\ttempo_s\trss_kib\tescritos\tapos_sinal_s\tstatus\n")
        for nome, _, n, t, rss, escrito, depois, s in spools:
            f.write(f"{nome}\t{n}\t{t:.2f}\t{rss}\t{escrito}\t{'' if depois is None else f'{depois:.2f}'}\t{s}\n")
    with open(os.path.join(o.saida, "hostis.md"), "w") as f:
        f.write("| row | n | what n counts | input KiB | wall s | peak RSS MiB | status |\n")
        f.write("|---|---:|---|---:|---:|---:|---:|\n")
        for nome, oque, n, kb, t, rss, s in linhas:
            f.write(f"| {nome} | {n:,} | {oque} | {kb:,.0f} | {t:.2f} | {rss / 1024:.1f} | {s} |\n")
        f.write("\n| row | n | what n counts | wall s | peak RSS MiB | written MiB | end after SIGTERM s | status |\n")
        f.write("|---|---:|---|---:|---:|---:|---:|---:|\n")
        for nome, oque, n, t, rss, escrito, depois, s in spools:
            d = "(ended first)" if depois is None else f"{depois:.2f}"
            f.write(f"| {nome} | {n} | {oque} | {t:.2f} | {rss / 1024:.1f} | {escrito / 2**20:,.0f} | {d} | {s} |\n")
    print(open(os.path.join(o.saida, "hostis.md")).read())


if __name__ == "__main__":
    main()
