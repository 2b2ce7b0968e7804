nt
