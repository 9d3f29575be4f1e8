# Reference values of distrib_noncentral_t_f_chi.vka.
x <- c(-1, 0.5, 2, 4)
print(pt(x, 5, ncp = 1), digits = 10)
print(pt(x, 8, ncp = -0.5), digits = 10)
print(pf(c(0.25, 0.5, 2, 4), 3, 12, ncp = 2), digits = 10)
print(pchisq(c(0.25, 0.5, 2, 4), 4, ncp = 2), digits = 10)
