# The program's name, version and owner: one place for the Linux and the Windows builds (the
# version text, the packages' names).
set(QUILLON_VERSION 0.1.0)
set(QUILLON_COMPANY "KORVANEX")
set(QUILLON_PRODUCT "Quillon")
set(QUILLON_COPYRIGHT "Copyright (C) 2026 Quillon developers")
