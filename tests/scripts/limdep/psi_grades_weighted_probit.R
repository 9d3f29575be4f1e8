# Reference values of psi_grades_weighted_probit.vka: the PSI teaching-method grade data
# (the 32 rows of the script) fitted by a weighted probit glm, weights 1 + TUCE/10.
d <- read.table(text = "
2.66 20 0 0
2.89 22 0 0
3.28 24 0 0
2.92 12 0 0
4 21 0 1
2.86 17 0 0
2.76 17 0 0
2.87 21 0 0
3.03 25 0 0
3.92 29 0 1
2.63 20 0 0
3.32 23 0 0
3.57 23 0 0
3.26 25 0 1
3.53 26 0 0
2.74 19 0 0
2.75 25 0 0
2.83 19 0 0
3.12 23 1 0
3.16 25 1 1
2.06 22 1 0
3.62 28 1 1
2.89 14 1 0
3.51 26 1 0
3.54 24 1 1
2.83 27 1 1
3.39 17 1 1
2.67 24 1 0
3.65 21 1 1
4 23 1 1
3.1 21 1 0
2.39 19 1 1
", col.names = c("GPA", "TUCE", "PSI", "GRADE"))
d$W <- 1 + d$TUCE / 10
f <- suppressWarnings(glm(GRADE ~ GPA + TUCE + PSI, binomial(link = "probit"), d, weights = W))
xb <- predict(f, type = "link")
p <- pnorm(xb)
m <- dnorm(xb) / (d$GRADE + p - 1)
print(coef(f), digits = 7)
# The weighted log-likelihood sum of W log P (glm's logLik treats weights as trials).
print(sum(d$W * log(ifelse(d$GRADE == 1, p, 1 - p))), digits = 7)
print(head(cbind(p, m, xb), 5), digits = 7)
g <- suppressWarnings(glm(GRADE ~ log(GPA) + log(TUCE) + PSI, binomial(link = "probit"), d))
print(coef(g), digits = 7)
print(head(fitted(g), 5), digits = 7)
