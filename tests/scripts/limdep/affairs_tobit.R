# Reference values of affairs_tobit.vka: AER's tobit (left-censored at 0)
# of the Fair (1978) affairs data, and the script's data file affairs.txt.
library(AER)
data(Affairs)
m <- tobit(affairs ~ age + yearsmarried + religiousness + occupation + rating,
           data = Affairs)
print(logLik(m), digits = 10)          # -705.5762226
print(signif(coef(m), 8))              # 8.1741974 -0.1793326 0.5541418 -1.6862205 0.3260533 -2.2849727
print(signif(sqrt(diag(vcov(m))), 7))  # 2.741446 0.07909324 0.1345179 0.4037516 0.2544247 0.4078279
print(signif(m$scale, 8))              # 8.24708
print(signif(coef(m) / m$scale, 8))    # 0.99116258 -0.02174498 0.06719248 -0.20446272 0.0395356 -0.27706444
print(signif(1 / m$scale, 8))          # 0.121255
# Expected values of rows 1-3 at the estimates (censored mean at 0).
X <- model.matrix(m)[1:3, ]
xb <- drop(X %*% coef(m)); z <- xb / m$scale
print(signif(pnorm(z) * xb + m$scale * dnorm(z), 7))  # 1.422134 0.6663301 3.415404
print(signif(z, 7))                    # -0.5863735 -1.016077 0.03002563
d <- Affairs[, c("affairs", "age", "yearsmarried", "religiousness", "occupation", "rating")]
write.table(d, "affairs.txt", row.names = FALSE, col.names = FALSE)
