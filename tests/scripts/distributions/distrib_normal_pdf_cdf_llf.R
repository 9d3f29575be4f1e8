# Reference values of distrib_normal_pdf_cdf_llf.vka.
x <- c(-1.96, 0, 1.644853627)
print(sum(dnorm(x, log = TRUE)), digits = 10)           # -6.030387
print(sum(dnorm(x, 1, 2, log = TRUE)), digits = 10)     # -6.108436666
print(dnorm(3, 3, 2), digits = 15)                      # 0.199471140200716
print(max(abs((1:3) / 3 - pnorm(c(-1, 0.5, 2)))), digits = 10)  # 0.1746780794
