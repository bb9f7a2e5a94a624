// folimar-pdf: renders a folimar output stream to PDF and PNG.
#ifndef FOLIMAR_RENDER_FOLIMAR_PDF_H
#define FOLIMAR_RENDER_FOLIMAR_PDF_H

// The whole run; returns the exit status (0, or 255 on any error).
int ExecutaFolimarPdf(int argc, char **argv);

#endif
