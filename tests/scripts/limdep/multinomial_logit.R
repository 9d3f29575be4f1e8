# Reference values of multinomial_logit.vka: three choices (0, 1, 2) on one
# regressor and a constant, fitted by nnet::multinom (choice 0 the base).
library(nnet)
d <- data.frame(
  X = c(0.5, 1.2, 2.1, 2.8, 3.3, 4.0, 4.6, 5.1, 5.9, 6.4, 7.2, 7.7, 8.3, 9.0, 9.6,
        1.0, 1.9, 2.5, 3.6, 4.3, 5.4, 6.1, 6.9, 7.5, 8.8),
  Y = c(0, 0, 1, 0, 0, 1, 0, 2, 1, 1, 2, 1, 2, 2, 2,
        0, 1, 0, 2, 0, 1, 1, 2, 2, 1))
m <- multinom(factor(Y) ~ X, data = d, trace = FALSE, reltol = 1e-12, maxit = 1000)
cat("LLF", format(as.numeric(logLik(m)), digits = 8), "\n")
print(signif(coef(m), 7))
print(signif(summary(m)$standard.errors, 7))
cat("L0", format(sum(table(d$Y) * log(table(d$Y) / nrow(d))), digits = 8), "\n")
