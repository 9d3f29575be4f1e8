# References of nlinear_safeguards.vka (R nls with the port algorithm).
box <- data.frame(y = c(109, 149, 149, 191, 213, 224), x = c(1, 2, 3, 5, 7, 10))
print(coef(nls(y ~ b1*(1-exp(-b2*x)), box, start = list(b1 = 100, b2 = 0.75))), digits = 10)
noise <- c(0.05,-0.08,0.11,-0.02,0.07,-0.12,0.03,0.09,-0.06,0.01,-0.04,0.10,-0.09,0.02,0.06,
           -0.07,0.08,-0.03,0.04,-0.10)
x <- (0:19)/4; y <- round(2*exp(0.5*x) + noise, 4)
print(summary(nls(y ~ a*exp(b*x), start = list(a = 1, b = 1), algorithm = "port"))$coefficients,
      digits = 8)
