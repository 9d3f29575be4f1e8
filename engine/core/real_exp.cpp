// Binary128 exponential by table and series (see real_exp.hpp).
#include "engine/core/real_exp.hpp"

#if VK_QUAD

#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/core/real_arith.hpp"

namespace vk {

namespace {

// 2^(j/256) for j = 0..255 as the nearest binary128 number and the nearest
// one to what it leaves (the pair carries about 226 bits).
// clang-format off
constexpr real exp2_fraction[256][2] = {
    {0x1.0000000000000000000000000000p+0Q, 0.0Q},
    {0x1.00b1afa5abcbed6129ab13ec11ddp+0Q, -0x1.aaeea91f9e03cda2f85311c7f737p-114Q},
    {0x1.0163da9fb33356d84a66ae336dcep+0Q, -0x1.6fff04fecf27d076fefe1e5529a3p-118Q},
    {0x1.02168143b0280da819de0756294dp+0Q, -0x1.ab05636003d35980021525a490cap-115Q},
    {0x1.02c9a3e778060ee6f7caca4f7a2ap+0Q, -0x1.085b0a3d74d50e8d1d917bfc529fp-114Q},
    {0x1.037d42e11bbcc0ab408f756f08d2p+0Q, 0x1.313d5abd77e8e1d3a0208c528641p-115Q},
    {0x1.04315e86e7f84bd738f9a20da47ep+0Q, 0x1.bb4102ed2ff016bd9157a6e91358p-114Q},
    {0x1.04e5f72f654b12986f27541a1190p+0Q, 0x1.8fb352354079f8705c13238bcc84p-115Q},
    {0x1.059b0d31585743ae7c548eb68ca4p+0Q, 0x1.7fe53e3495f7df4baf84a05e2a0dp-116Q},
    {0x1.0650a0e3c1f88a8d212a198f1a54p+0Q, -0x1.f520193b36786aaeb79c19fbaac3p-116Q},
    {0x1.0706b29ddf6ddc6dc403a9d87b28p+0Q, -0x1.2f83474f6d538a1cee8ad3951196p-116Q},
    {0x1.07bd42b72a836264668a88b0dffdp+0Q, -0x1.2b8d5099366e4d5efd7317227999p-115Q},
    {0x1.0874518759bc808c35f25d9427fap+0Q, 0x1.5820d96b414ec4c9d06806bddad1p-115Q},
    {0x1.092bdf66607dfa5fe71ffd700bc3p+0Q, -0x1.f3b00394e083ff547ef038c7eb87p-114Q},
    {0x1.09e3ecac6f3834521e060c584d6bp+0Q, 0x1.d2e8b808f69cc39ff32dd5af0b63p-114Q},
    {0x1.0a9c79b1f39192ba2d90e7a3a6f2p+0Q, -0x1.f1b2ee0447b986f387692102fd87p-114Q},
    {0x1.0b5586cf9890f6298b92b71842aap+0Q, -0x1.f26f5bafdd30c53d757515ea64ebp-114Q},
    {0x1.0c0f145e46c8553e6241b4873bc2p+0Q, 0x1.ceb8e2091bc6f8a49a2c8d9385e2p-114Q},
    {0x1.0cc922b7247f7407b705b893dc5fp+0Q, -0x1.d54ea6c64074438af3809aa05b60p-114Q},
    {0x1.0d83b23395deb90fac86f033a57ap+0Q, 0x1.69413ed1c76383218b7fa90a091fp-114Q},
    {0x1.0e3ec32d3d1a2020742e4f8af6a5p+0Q, 0x1.4ab12cd62c44a7a7e59a914d39a9p-114Q},
    {0x1.0efa55fdfa9c4ad89190eaff7923p+0Q, -0x1.2b55c40fc7f013a3d44ca4f48f48p-114Q},
    {0x1.0fb66affed31af232091dd8a1426p+0Q, 0x1.45382d89ef69a52900289a60754ap-114Q},
    {0x1.1073028d7233e3a8dd62d25fbaa8p+0Q, -0x1.51fd496f14b056a0ac5879bac68ep-115Q},
    {0x1.11301d0125b50a4ebbf1aed9318dp+0Q, -0x1.53a33b854e9911a8bd8e8794f00ap-116Q},
    {0x1.11edbab5e2ab58d6eac23f012381p+0Q, 0x1.a2a590d812c3c7e931bd6d12494cp-115Q},
    {0x1.12abdc06c31cbfb92bad324d68e3p+0Q, -0x1.1b1e84106240d629c68fcf8a5cd8p-117Q},
    {0x1.136a814f204aaf477b822db91884p+0Q, -0x1.b2d8e58b71aaf73c3c206c7e6236p-114Q},
    {0x1.1429aaea92ddfb34101943b2586dp+0Q, 0x1.844b389bea7aedd221d3865a45d2p-120Q},
    {0x1.14e95934f312dc8dc2f8c8176a94p+0Q, 0x1.10094b646e73134fcc28e86f1480p-116Q},
    {0x1.15a98c8a58e512480d573dd5613cp+0Q, -0x1.b575279c47393224f65db5dad0b2p-118Q},
    {0x1.166a45471c3c2063c8ee0ba868cap+0Q, -0x1.89c84d0305c010aa77a317094893p-115Q},
    {0x1.172b83c7d517adcdf7c8c50eb14ap+0Q, 0x1.e480d5427fdf5d61a4fc8f09af74p-114Q},
    {0x1.17ed48695bbc0109e3fe2ac5a642p+0Q, 0x1.f299d939242096937a4530b7d124p-116Q},
    {0x1.18af9388c8de9bbbf70b9a3c2506p+0Q, -0x1.b41ff7e8d076f735f16bdfbb476fp-115Q},
    {0x1.1972658375d2f52ab7617c5f820bp+0Q, 0x1.4b3c51851cc734e968cce9e7dea0p-116Q},
    {0x1.1a35beb6fcb753cb698f692d1c83p+0Q, 0x1.69b0c1c93573eb8c6e139250b319p-114Q},
    {0x1.1af99f8138a1c5efe1692da49ffbp+0Q, -0x1.c2c423bf7bd04f23fb7df439c0a8p-114Q},
    {0x1.1bbe084045cd39ab1e72b4427e36p+0Q, -0x1.94d2a06e31baab99792edd167f5fp-118Q},
    {0x1.1c82f95281c6b4025de0043e323ap+0Q, -0x1.d6e20725399c71338e36bb12c337p-116Q},
    {0x1.1d4873168b9aa7805b8028990f08p+0Q, -0x1.59d2f77e46e7a64c3eb8a3798e48p-114Q},
    {0x1.1e0e75eb44026a4089fddcd24870p+0Q, -0x1.167e059a1c17f12838c2458fb8d7p-114Q},
    {0x1.1ed5022fcd91cb8819ff61121d1ep+0Q, 0x1.4134db11d1d326df79819a6d129bp-114Q},
    {0x1.1f9c18438ce4c902b6d7da1428f4p+0Q, 0x1.e4a201f3e790b1a59a9b4fe232dfp-115Q},
    {0x1.2063b88628cd63b8eeb02950929dp+0Q, 0x1.f890fa43857080084c9bce637f90p-117Q},
    {0x1.212be3578a8194d64b4b3f2ab23ap+0Q, 0x1.9b4bfdf63756160cd4702f74df83p-114Q},
    {0x1.21f49917ddc962552fd29294bdb5p+0Q, -0x1.2785676e20d5788c5f7118d870e5p-114Q},
    {0x1.22bdda27912d13a69f6aaefad3d9p+0Q, 0x1.e37ab5ef3e2104fe3dc6980ee876p-116Q},
    {0x1.2387a6e75623866c1fadb1c15cb6p+0Q, -0x1.b13f35ea65bf482586c876fe1a85p-114Q},
    {0x1.2451ffb82140a359f992239532c6p+0Q, 0x1.18ed44f1c001be9bd35f188325a6p-116Q},
    {0x1.251ce4fb2a63f3582ab7de9e9481p+0Q, 0x1.a9c8afdcf796934bc652d29e9660p-116Q},
    {0x1.25e85711ece754f86892b0c6cb16p+0Q, -0x1.164627ddd0cb9a3bd77f4bfebbf7p-114Q},
    {0x1.26b4565e27cdd257a673281d3b25p+0Q, -0x1.88c6c5b9e488a802ec653e0aa4bdp-114Q},
    {0x1.2780e341ddf297819f017e79dae4p+0Q, 0x1.5a4188dd63ab07bb2b77eeb39699p-115Q},
    {0x1.284dfe1f5638096cf15cf03ca096p+0Q, 0x1.ff6a8b94b5f2041bcb898b33ec36p-114Q},
    {0x1.291ba7591bb6fda671baf7fc6860p+0Q, 0x1.7a3902d46e4c45e364d04c28271ep-114Q},
    {0x1.29e9df51fdee12c25d15f5a24aa4p+0Q, -0x1.0d5dbd4fdcb7f0049fd7e5024e5ap-114Q},
    {0x1.2ab8a66d10f129aa2f39ba5bd631p+0Q, 0x1.0c940c62405172c2e20e68b560aap-116Q},
    {0x1.2b87fd0dad98ffddea46538fcab9p+0Q, -0x1.eef408f0d2486eb9ba684a6d5a69p-114Q},
    {0x1.2c57e39771b2eabfae96452bb6e2p+0Q, -0x1.22e212e5fea1257d2aa4d1884971p-115Q},
    {0x1.2d285a6e4030b40091d536d07538p+0Q, 0x1.162707346cf900629ac4d1158a93p-114Q},
    {0x1.2df961f641589745b3feef38660dp+0Q, 0x1.5b8cf4b9ef0072ebb2cc71173e54p-114Q},
    {0x1.2ecafa93e2f5611ca0f45d523834p+0Q, -0x1.427b908c976b0eaacc3620092a2dp-114Q},
    {0x1.2f9d24abd886af561d5566a12b6ap+0Q, 0x1.43044e3a104c3fd0c56c859a5174p-114Q},
    {0x1.306fe0a31b7152de8d5a46305c86p+0Q, -0x1.21343d8cbc9d60afd0e50e934682p-116Q},
    {0x1.31432edeeb2fd32b347e7e7f9a13p+0Q, 0x1.c629f1c8fc9500c4ab346898ddf9p-114Q},
    {0x1.32170fc4cd8313539cf1c3008f87p+0Q, -0x1.10e6efa8f42ffd24df6a0f5ee29dp-115Q},
    {0x1.32eb83ba8ea318ee85f0d2c339e5p+0Q, -0x1.e31ce82262e4383e4d2e87dab850p-114Q},
    {0x1.33c08b26416ff4c9c8610d96696cp+0Q, -0x1.a8ba9b3f1ab189aca6754f8d72d1p-118Q},
    {0x1.3496266e3fa2cd94b14d9eefcb7dp+0Q, 0x1.c5284ac2499b4f9f236f39611094p-114Q},
    {0x1.356c55f929ff0c94623476373af4p+0Q, -0x1.ca49ca41abe4d910db0d103316d1p-114Q},
    {0x1.36431a2de883ac79d76bf268f450p+0Q, -0x1.d13efb71fda6d4b423245f943f62p-115Q},
    {0x1.371a7373aa9caa7145502f454798p+0Q, 0x1.f8f84945afe71a66f90cbb4ecd85p-114Q},
    {0x1.37f26231e75499828d584c537103p+0Q, -0x1.45cb0940f683cd5a105bc90e7f34p-114Q},
    {0x1.38cae6d05d86585a9cb0d9bed0c8p+0Q, 0x1.4ef4c2809e424c7acba3c1551145p-114Q},
    {0x1.39a401b7140ee9959680dc75b2eep+0Q, 0x1.c01d45bbd217fd059db5c140aea6p-114Q},
    {0x1.3a7db34e59ff6ea1bc9299e0a1d3p+0Q, 0x1.b0b1ff17c29677589a033a6fe2d5p-115Q},
    {0x1.3b57fbfec6cf455319b89bffc61dp+0Q, 0x1.a3e2cb8efa003f05b3ce6368bbc8p-114Q},
    {0x1.3c32dc313a8e484001f228b58f37p+0Q, 0x1.d781aad98d4c007eba7f27b3af39p-114Q},
    {0x1.3d0e544ede1731fe8d08c284c710p+0Q, 0x1.1ba164ea659150644d825c3dc105p-115Q},
    {0x1.3dea64c12342235b41223e13d774p+0Q, -0x1.174d1f51f6ef660eaeef034400c2p-118Q},
    {0x1.3ec70df1c5174ca133908e6c86bdp+0Q, -0x1.bcdef349ba262def6bdb6ee8666cp-115Q},
    {0x1.3fa4504ac801ba0bf701aa418330p+0Q, -0x1.1cf8dc908034ed9bd864e7c0e61ap-114Q},
    {0x1.40822c367a02437bbf16de9a0909p+0Q, 0x1.1638ea892b9e96059c1f9d5974bap-114Q},
    {0x1.4160a21f72e29f84325b8f3db620p+0Q, -0x1.32b43eafc6517ea72efb0660421cp-114Q},
    {0x1.423fb270946899ee748fd33ac8aep+0Q, 0x1.a93438000c03f9c82c3e0af8d33dp-115Q},
    {0x1.431f5d950a896dc704439410ccedp+0Q, -0x1.f876d3cd40229f842fb60239b5c6p-114Q},
    {0x1.43ffa3f84b9d431017d2e0980053p+0Q, 0x1.6d326b6d4e42f3b2dfba5b47e302p-114Q},
    {0x1.44e086061892d03136f409df01a0p+0Q, -0x1.0ac312de3d921e9b8a8d2c2c336fp-114Q},
    {0x1.45c2042a7d231f3cdf33e827038ep+0Q, 0x1.e97186e9694de4ed36158da9206bp-114Q},
    {0x1.46a41ed1d005772512f459229d98p+0Q, -0x1.05fd806f0631f2535962c19474d5p-115Q},
    {0x1.4786d668b32368f7c3c4aeea3339p+0Q, -0x1.6d5f447a7610277495c088de005dp-115Q},
    {0x1.486a2b5c13cd013c1a3b69062f04p+0Q, -0x1.e114518bc54043f8c89b38dbe7a7p-115Q},
    {0x1.494e1e192aed1d89aed436cc2c10p+0Q, -0x1.47f489b91ab30635cc3e27dd04a3p-114Q},
    {0x1.4a32af0d7d3de672d8bcf46f9586p+0Q, 0x1.1876c761e2c74522f4f32e7be2a8p-114Q},
    {0x1.4b17dea6db7d6ddb48f01aed0206p+0Q, 0x1.2203508f71643e0f831a0f840df7p-117Q},
    {0x1.4bfdad5362a271d4397afec42e21p+0Q, -0x1.fc9c45d1ea63a8607d1b4ec6ceb0p-116Q},
    {0x1.4ce41b817c1144178a5a42af5732p+0Q, 0x1.a22f79e21e63d6fefe7717598371p-115Q},
    {0x1.4dcb299fddd0d63b36ef1a9e0cc5p+0Q, -0x1.ed3696aa64bd0a829d4b729e9f50p-114Q},
    {0x1.4eb2d81d8abfeab6a0b468a16b71p+0Q, -0x1.dc3968476c86042e74de30f6eaacp-115Q},
    {0x1.4f9b2769d2ca6ad33d8b69aa073fp+0Q, -0x1.aa1fd7b685cd658ccc2459ed8cbcp-116Q},
    {0x1.508417f4531ee1a249b49b7465ecp+0Q, 0x1.7b2541ebdc103def1a5e3855c13dp-116Q},
    {0x1.516daa2cf6641c112f52c84d8222p+0Q, -0x1.bc639f767a20a27dcb7ff1dd917cp-114Q},
    {0x1.5257de83f4eeee36672bc10108ecp+0Q, -0x1.2e942ceba3d0f8303ed8d7587f65p-115Q},
    {0x1.5342b569d4f81df0a83c49d86a64p+0Q, -0x1.6331ab837acff49f6d7368d8777fp-117Q},
    {0x1.542e2f4f6ad272f24da325abefbcp+0Q, -0x1.26782ea06ba9c392151c6391787ep-114Q},
    {0x1.551a4ca5d920ec52ec6202434ca6p+0Q, 0x1.c991771b049359866a1d5ce53512p-114Q},
    {0x1.56070dde910d1bc1247a5c450419p+0Q, 0x1.129ae575c71657dd8b069ad18a33p-116Q},
    {0x1.56f4736b527da66ecb004764eb3cp+0Q, 0x1.e5eb567b003af98e4e59cd5f5acep-121Q},
    {0x1.57e27dbe2c4cebd19cdd6a118ee3p+0Q, -0x1.cc48fa7d5100a8ac05e38db776d9p-115Q},
    {0x1.58d12d497c7fd252bc2b7343bcf3p+0Q, -0x1.36c9568f2633d990ff8d0abedb03p-116Q},
    {0x1.59c0827ff07cba074c46e6067c4fp+0Q, -0x1.e711a1c887b588b55ce11f6dfff2p-114Q},
    {0x1.5ab07dd48542958c93015191eb34p+0Q, 0x1.76235f204a0381a7ef6d8b2f8a0cp-114Q},
    {0x1.5ba11fba87a0292217acf7307994p+0Q, 0x1.db7ec62107ff1d3b8950948bea36p-114Q},
    {0x1.5c9268a5946b701c4b1b816986a2p+0Q, 0x1.ec2735254978bcf38c444535708fp-119Q},
    {0x1.5d84590998b928ca5615d2ea6f52p+0Q, 0x1.b73fb346dfebd591ffa36790b1f2p-114Q},
    {0x1.5e76f15ad21486e9be4c20399767p+0Q, -0x1.7e6add7e9f585eb109352b9c620bp-114Q},
    {0x1.5f6a320dceb70cc2a44386460dc8p+0Q, 0x1.c34df78ee8f1072f4044df6ecfedp-114Q},
    {0x1.605e1b976dc08b076f592a486e3bp+0Q, 0x1.a7568da3b4efc33dce44e6795b3cp-115Q},
    {0x1.6152ae6cdf6f4792cf92ae1309bdp+0Q, 0x1.2e1acde6d29c0b575512dd08a5ebp-114Q},
    {0x1.6247eb03a5584b1f0fa06fd2da43p+0Q, -0x1.138c541823376291d44341893b79p-114Q},
    {0x1.633dd1d1929fd611c42fae593957p+0Q, 0x1.710a885eedafb0b39b6e2daa4c2bp-115Q},
    {0x1.6434634ccc31fc76f8714c4ed9a5p+0Q, -0x1.befffcf8efc5e7308591f84d35a1p-116Q},
    {0x1.652b9febc8fb69470a8d96307dd4p+0Q, -0x1.2cbabc61f2c54f9b46182aa7ccc4p-119Q},
    {0x1.66238825522249127d9e29b8f315p+0Q, -0x1.73202c8fd71483a1e0022f0d5985p-114Q},
    {0x1.671c1c70833f5c2f19b4f273d990p+0Q, -0x1.4c2fe5764bb6a0c178db10807c1bp-114Q},
    {0x1.68155d44ca973081c57227b9f327p+0Q, 0x1.aff93989f6026a1773198f21ff76p-118Q},
    {0x1.690f4b19e953830097b35d688b94p+0Q, -0x1.f1d59179d754fcac537b8ae1c034p-114Q},
    {0x1.6a09e667f3bcc908b2fb1366ea95p+0Q, 0x1.f4f8eb7b05d449dd426768bd642cp-114Q},
    {0x1.6b052fa75173e1a38f52c9a9d0e3p+0Q, 0x1.6bba59626d17c175f4a260997fa4p-115Q},
    {0x1.6c012750bdabeed76a99800f4f34p+0Q, -0x1.0a3a78993e777c85426180c7ca14p-119Q},
    {0x1.6cfdcddd4764571eaa6dbc5cc23dp+0Q, -0x1.01964fd2fb3c5e81f8d50135139bp-116Q},
    {0x1.6dfb23c651a2ef220e2cbe1bbaa8p+0Q, 0x1.a59f88abbe777df360e20850e775p-115Q},
    {0x1.6ef9298593ae4bd1a2d8794dd379p+0Q, 0x1.724c35d52e706b5df28cac26f345p-114Q},
    {0x1.6ff7df9519483cf87e1b4f3e213cp+0Q, -0x1.923f4a956e20fb6b70c8459fea0fp-122Q},
    {0x1.70f7466f42e870675913516a997bp+0Q, 0x1.31abb85c2eafb495da3d631fdc5bp-116Q},
    {0x1.71f75e8ec5f73dd2370f2ef0acd7p+0Q, -0x1.a5e5a54e930baefa912cdd2876c1p-115Q},
    {0x1.72f8286ead089b7d57f4ca74e374p+0Q, -0x1.1bf6fc175f0dcd09df8cb27dad46p-114Q},
    {0x1.73f9a48a58173bd5c9a4e68ab118p+0Q, 0x1.5710bf9d3b40bacaa9f421b6e9ddp-115Q},
    {0x1.74fbd35d7cbfd411ff58629b871bp+0Q, 0x1.080cfeb6e411b1be014777c225e1p-114Q},
    {0x1.75feb564267c8bf6e9aa33a48b27p+0Q, 0x1.c601798685ee5528b6b61b9d3ae1p-118Q},
    {0x1.77024b1ab6e096de1dc5a451fdfep+0Q, 0x1.463a2e184e6c9ee70a41db179d51p-116Q},
    {0x1.780694fde5d3f619ae0280858b2cp+0Q, -0x1.3508c1e4cbdc72813ecfc4573267p-114Q},
    {0x1.790b938ac1cf64d26a18aab74f7cp+0Q, -0x1.6213ac9f7abd41ed718c40c86884p-115Q},
    {0x1.7a11473eb0186d7d51023f6cda1fp+0Q, 0x1.7bd0ad9a5de5814c7a086cd25f01p-114Q},
    {0x1.7b17b0976cfda905129ee5c8ddf6p+0Q, 0x1.f91569e87f267999c3dbad4e3af8p-114Q},
    {0x1.7c1ed0130c1327c4933445937563p+0Q, -0x1.348db30aec0df5c40acd8f7b5a5bp-114Q},
    {0x1.7d26a62ff86f046f76fedcae2ce6p+0Q, 0x1.2d0a4b5c839d7e8aade2be0ff027p-115Q},
    {0x1.7e2f336cf4e62105d02ba15797e1p+0Q, 0x1.c28509fe3f37d7ce41841f54abadp-114Q},
    {0x1.7f3878491c490df01dc60d9dca49p+0Q, -0x1.83d325e920029a408edf5a810d1ap-115Q},
    {0x1.80427543e1a11b60de67649a354fp+0Q, -0x1.63e51c6c9d239d6635020ed704d1p-114Q},
    {0x1.814d2add106d95190dc34547535cp+0Q, 0x1.a535958749da0b2ae07150f578eap-114Q},
    {0x1.82589994cce128acf88afab34a01p+0Q, 0x1.ed5acb977581ea65a737bfbfb9cbp-117Q},
    {0x1.8364c1eb941f7666e68c77caf54fp+0Q, 0x1.4402ac14822ac9df77102c97ac24p-115Q},
    {0x1.8471a4623c7acce52f6b97c64095p+0Q, 0x1.b87a8fa440bc8a6ebc33241b01f6p-115Q},
    {0x1.857f4179f5b20f9162dc1d37a4c2p+0Q, -0x1.69c64634445be64d147ef523c91cp-114Q},
    {0x1.868d99b4492ec80e41d90ac25170p+0Q, 0x1.d2135cfc4dbed5de595adb8c6b0bp-114Q},
    {0x1.879cad931a4362ba5afa5b68f79ap+0Q, 0x1.a618f9855b83033c39fffee58889p-116Q},
    {0x1.88ac7d98a669966530bcdf2d4e9dp+0Q, 0x1.84a0fbce17785c2ac83e5969e1aep-114Q},
    {0x1.89bd0a478580f754e5511d480aa0p+0Q, 0x1.38b6e3ff8601c66dfbebdfb7b2f1p-119Q},
    {0x1.8ace5422aa0db5ba7c55a192c9bbp+0Q, 0x1.f376b0f939998251a36c7686006ep-115Q},
    {0x1.8be05bad617787b2d7bf10d11b9ep+0Q, 0x1.3bc6d3d1f98135f1704d3110d19ep-114Q},
    {0x1.8cf3216b5448bef2aa1cd161c55ep+0Q, -0x1.ed59edc1ceeb130d5cdae77688d0p-114Q},
    {0x1.8e06a5e0866d8a3bad640d934692p+0Q, -0x1.74ea8e5c1ae4745fd83091656068p-115Q},
    {0x1.8f1ae991577362b982745c72ed80p+0Q, 0x1.3bf26d2b85162ba5182675329126p-114Q},
    {0x1.902fed0282c8a564b2a17f8ff49ap+0Q, -0x1.544d67d6fe17c9d522bab0849dbfp-114Q},
    {0x1.9145b0b91ffc588a61b469f6b70ep+0Q, 0x1.c2a90229a4c4309ea718f476ae8ap-120Q},
    {0x1.925c353aa2fe1d97540b38c49013p+0Q, -0x1.26aac882d0db019dfc343a440749p-119Q},
    {0x1.93737b0cdc5e4f4501c3f2540a23p+0Q, -0x1.681da853f24e0be6c880b22fdc00p-115Q},
    {0x1.948b82b5f98e4c478530d05a4cd6p+0Q, -0x1.4d05daa0fc168368175c30a89b34p-114Q},
    {0x1.95a44cbc8520ee9b483695a0fc6fp+0Q, 0x1.f1f586cace88a83aacb2b5ab3e6dp-114Q},
    {0x1.96bdd9a7670b2f9169a60398ddaap+0Q, -0x1.dbe60eaff76bb87ff1db60190504p-115Q},
    {0x1.97d829fde4e4f8b9e920f91e8bd8p+0Q, -0x1.24628ebb49097e7f7b338cab20d8p-116Q},
    {0x1.98f33e47a22a21cabdaa24c78ec8p+0Q, 0x1.a27a6f1079dc97882e00f6a55742p-115Q},
    {0x1.9a0f170ca07b9ba3109b8c46737cp+0Q, -0x1.4e61e152597da2c3aa8bd94cc98dp-116Q},
    {0x1.9b2bb4d53fe0c889ec6c824aba08p+0Q, -0x1.303603cf699e9a1d56eaa64d3427p-115Q},
    {0x1.9c49182a3f0901c7c46b071f2be6p+0Q, -0x1.c89486bcf7a39e4dbd2ea21633a8p-114Q},
    {0x1.9d674194bb8d4aba5057089f733bp+0Q, -0x1.19baeb91c697e4e4affbf55f7e96p-114Q},
    {0x1.9e86319e323231824ca78e64c6e0p+0Q, 0x1.0f92c082bbadfaf605cfd38ba80ap-116Q},
    {0x1.9fa5e8d07f29dd6ac62aa1c0a64ap+0Q, 0x1.e1cdf910f0b9703d45f2c28f0a53p-114Q},
    {0x1.a0c667b5de564b29ada8b8cab34ap+0Q, -0x1.57ef755c960aebb4494eae66cb2ap-114Q},
    {0x1.a1e7aed8eb8bb719863ba2f9c39bp+0Q, 0x1.fcbedcb5e30158c32df17766731fp-114Q},
    {0x1.a309bec4a2d3358c171f770daad5p+0Q, 0x1.1fe88b09b45a3a9d8b6151feefc9p-114Q},
    {0x1.a42c980460ad79561fe9d813b7e3p+0Q, -0x1.ba790762460ce263c1f5028b5341p-114Q},
    {0x1.a5503b23e255c8b424491caf87bdp+0Q, -0x1.febd6feb1fa3f0420d402c4ce7e6p-114Q},
    {0x1.a674a8af460520a87ab183381b32p+0Q, -0x1.1e5a446b7ee2bd7ffcf429201af7p-114Q},
    {0x1.a799e1330b3586f2dfb2b158f1aap+0Q, -0x1.e1a4c5dbdd45eb7724d5b0b11f54p-114Q},
    {0x1.a8bfe53c12e58ac1e613517a95d0p+0Q, 0x1.f0d566ba175f86745bdcfaafece6p-116Q},
    {0x1.a9e6b5579fdbf43eb243bdff4c4cp+0Q, 0x1.62d5c73d1972bc1ed2e7d314004ap-114Q},
    {0x1.ab0e521356eba313863b5d28a899p+0Q, 0x1.0bc46f0f268e9b4a951956e74350p-114Q},
    {0x1.ac36bbfd3f379c0db966a31265fcp+0Q, 0x1.cf9201c4b483e165ea39ea9d0dd6p-114Q},
    {0x1.ad5ff3a3c27745fbceedac6e392dp+0Q, -0x1.a55d12f2b845938f729c2d21bfb7p-116Q},
    {0x1.ae89f995ad3ad5e8734d1773205ap+0Q, 0x1.fef0eb99d7a9102c58b5ae09d6d0p-114Q},
    {0x1.afb4ce622f2fead340fc33a84cd2p+0Q, 0x1.4b4a9a4cbcbec37ba641a598926cp-114Q},
    {0x1.b0e07298db66590842acdfc6f6cap+0Q, 0x1.cbb95c555fff4f40aa996b29a978p-117Q},
    {0x1.b20ce6c9a8952537409281d5b2e7p+0Q, 0x1.f09425b5cd884cf275a929013d93p-114Q},
    {0x1.b33a2b84f15faf6bfd0e7bd947c2p+0Q, 0x1.5d5e076ed26c48df21edb867dd8ep-114Q},
    {0x1.b468415b749b0e089c21620836fep+0Q, -0x1.f2a00e79fab7721fc4dbf6b5fbc1p-114Q},
    {0x1.b59728de559398e388111164873cp+0Q, 0x1.c5c7fbf104105af8299494425609p-114Q},
    {0x1.b6c6e29f1c52a4aa3cd4a20fdb8cp+0Q, -0x1.78459d599e7634cb7d705d86b588p-115Q},
    {0x1.b7f76f2fb5e46eaa7b081ab53c53p+0Q, 0x1.532240f0d5b92d896ab309d868eep-114Q},
    {0x1.b928cf22749e39237a6acd268e8bp+0Q, -0x1.ddc24d9db732348bb4de8e0f4ddbp-114Q},
    {0x1.ba5b030a10649840cb3c6af5b47fp+0Q, 0x1.4b901babf0e63756e45d674b9dd4p-115Q},
    {0x1.bb8e0b79a6f1efe0ad2e36969dfbp+0Q, -0x1.1b499b8052087f6a7ce20e65bd1fp-115Q},
    {0x1.bcc1e904bc1d2247ba0f45b3d08dp+0Q, -0x1.7a6febc7b6a15320da933db6f37ap-115Q},
    {0x1.bdf69c3f3a206fe3d9dc9f15a4aep+0Q, -0x1.b2ab8c26584ff091c53eabb7a830p-114Q},
    {0x1.bf2c25bd71e088408d702518e345p+0Q, -0x1.817e3132a6264812a5c03080abc9p-114Q},
    {0x1.c06286141b33cc4eb4abc086b97ap+0Q, 0x1.02a2f020b96aa0f199edfd728665p-114Q},
    {0x1.c199bdd85529c2220cb12a091ba6p+0Q, 0x1.9e51125928d998490010e5cce9f9p-114Q},
    {0x1.c2d1cd9fa652ba46ba7a0dd68a3bp+0Q, -0x1.af0e37eae5dda533813eaad7db69p-114Q},
    {0x1.c40ab5fffd07a6d14df820f1828ap+0Q, 0x1.4d9bf4e1e9ef755337dcc09fe4f1p-114Q},
    {0x1.c544778fafb2244bc1c924ed6bccp+0Q, -0x1.39637614f8a8810623813dca9f62p-114Q},
    {0x1.c67f12e57d14b4a2137fd20f2b30p+0Q, 0x1.dd9e6b151a6d1f9d5d5f51f9765dp-116Q},
    {0x1.c7ba88988c932c3128883b5554dbp+0Q, 0x1.c67ba78a4b0026009219b96047dep-114Q},
    {0x1.c8f6d9406e7b511acbc48805c443p+0Q, -0x1.12553eff470673130d7c4ab89aafp-115Q},
    {0x1.ca3405751c4dad01a825de5ee160p+0Q, 0x1.45233cc94585a5341e2824cd2cc9p-114Q},
    {0x1.cb720dcef90691503cbd1e949db7p+0Q, 0x1.8765566b032db74fb56677e6adb1p-114Q},
    {0x1.ccb0f2e6d1674e2ddf079ff6f6d8p+0Q, -0x1.fbdb188c4c4ce414361199be3e9bp-114Q},
    {0x1.cdf0b555dc3f9c44f8958fac51bep+0Q, 0x1.457e3162f7edbd5d028e8e154861p-114Q},
    {0x1.cf3155b5bab7397dc591e4802a3ap+0Q, 0x1.7803528b2412946cd7ce8e06c2a3p-115Q},
    {0x1.d072d4a07897b8d0f22f21a158e2p+0Q, -0x1.c1100e7683d82ccd6fde2f1cdc66p-114Q},
    {0x1.d1b532b08c9685558d88668dbb67p+0Q, -0x1.b39b184735cb94ab8e01c82c2e5bp-114Q},
    {0x1.d2f87080d89f18ade123989ea202p+0Q, 0x1.6d315954fd737b932491ca3a7a2ap-114Q},
    {0x1.d43c8eacaa1d64f6d4efd6858514p+0Q, 0x1.05e883d2b7b56aa42c86ddc8526dp-115Q},
    {0x1.d5818dcfba48725da05aeb66e0ddp+0Q, -0x1.5829d82a98fde240371f413970bap-114Q},
    {0x1.d6c76e862e6d307fa1e92a059680p+0Q, 0x1.b1701f59c75ff66cccc416eeafeap-114Q},
    {0x1.d80e316c98397bb84f9d048805f8p+0Q, 0x1.2fb1853789a640377e634a0e35f2p-114Q},
    {0x1.d955d71ff60756814b6ee6bdaf93p+0Q, 0x1.b8a4c92402794564706c08c89421p-117Q},
    {0x1.da9e603db3285708c01a5b6d4c98p+0Q, -0x1.3b721e273d626d46cd8dc60da93ep-117Q},
    {0x1.dbe7cd63a8314922439b651d06efp+0Q, 0x1.f1c3b8667b4ba12306ac4b0dbc7cp-114Q},
    {0x1.dd321f301b4604b695de3c0630a4p+0Q, -0x1.b37ab59873cac1232bf0f2dd14e1p-114Q},
    {0x1.de7d5641c06578d6ab5c61915c4ap+0Q, 0x1.f3fb0456bdc165cd5e65cc080b33p-114Q},
    {0x1.dfc97337b9b5eb968cac39ed291bp+0Q, 0x1.c896a513bf56ed5492e49c943842p-114Q},
    {0x1.e11676b197d16ed4ad642a380bc5p+0Q, -0x1.e73d8d6be357138adee2b6ceef84p-116Q},
    {0x1.e264614f5a128a12761fa17ada64p+0Q, 0x1.9f9dfdcefd978132578a721d49d6p-114Q},
    {0x1.e3b333b16ee11982d6f3808e5d59p+0Q, -0x1.1e49b984e1f13873cc87b7277464p-114Q},
    {0x1.e502ee78b3ff6273d130153991e9p+0Q, -0x1.6d34c3d2d883d0a3c5a0ef13c569p-117Q},
    {0x1.e653924676d75d3800f15ba91964p+0Q, 0x1.bdfc8db5a7180e2785d6b5019637p-114Q},
    {0x1.e7a51fbc74c834b548b283237867p+0Q, 0x1.62a13d2558d518d2905b36467c9ap-114Q},
    {0x1.e8f7977cdb73fbbddadfd3ead3cap+0Q, -0x1.f2a34ff8906a3cfa2220b4df6de9p-114Q},
    {0x1.ea4afa2a490d9858f73a18f5db30p+0Q, 0x1.f86dea20610ceee13eb7bb006527p-116Q},
    {0x1.eb9f4867cca6e520cbc8a4f93c67p+0Q, -0x1.f8804a397d0dcf947ac0b98c1c92p-117Q},
    {0x1.ecf482d8e67f08db0312fb949cefp+0Q, 0x1.188042ed2f1339caa4037d03a3b2p-114Q},
    {0x1.ee4aaa2188510471a36921d5a345p+0Q, -0x1.c6e495f103b7852f9443ce1b121dp-115Q},
    {0x1.efa1bee615a27771fd21a92dac1fp+0Q, 0x1.b75748a7fda391bc9f8f7b3cbdadp-114Q},
    {0x1.f0f9c1cb64129b377fe6b9f8aeacp+0Q, 0x1.fbaf5b13e9551505b40c3683b94ap-118Q},
    {0x1.f252b376bba974e8696fc36390d5p+0Q, -0x1.ca955c4a574e85f8f132bbeee6cep-115Q},
    {0x1.f3ac948dd7273e6a5a5c127c8221p+0Q, 0x1.02860ff93303e15f09ff2c6e34bcp-114Q},
    {0x1.f50765b6e4540674f84b762862bbp+0Q, -0x1.9bffc80ef2b517591dbdda6b205bp-122Q},
    {0x1.f6632798844f87e8decd4e4d0f8cp+0Q, -0x1.b2b74b66c3d94064960162a259b8p-114Q},
    {0x1.f7bfdad9cbe138913b4bfe72bd96p+0Q, -0x1.d18c6bf82d96e5dae054f4fe1f35p-115Q},
    {0x1.f91d802243c88f768abac4304bb5p+0Q, -0x1.26497f87dead6f2ae3c6cd9b200fp-116Q},
    {0x1.fa7c1819e90d82e90a7e74b263c2p+0Q, -0x1.1fcf9e4844d7a59f86e62dd7a499p-115Q},
    {0x1.fbdba3692d513e6988ceaf6714a7p+0Q, -0x1.e6565aeacb9b72aba2c2c7bb6d03p-115Q},
    {0x1.fd3c22b8f71f10975ba4b32bcf3ap+0Q, 0x1.784b49a762b5f0692a21d3a9176cp-114Q},
    {0x1.fe9d96b2a23d914a6037442fde32p+0Q, -0x1.141e85fb3d435495c50127475c5cp-114Q},
};
// clang-format on

// ln 2 / 256 in two parts: the first with its last 22 bits zero, so that k
// times it is exact for |k| < 2^22, and the rest.
constexpr real ln2_step_hi = 0x1.62e42fefa39ef35793c767400000p-9Q;
constexpr real ln2_step_lo = -0x1.ff0342542fc32f366359d2749d7dp-102Q;
constexpr double steps_per_unit = 369.3299304675746;  // 256 / ln 2

// 1/n! for n = 2..5 in binary128; the terms from r^6/6! on, below 2^-66
// for the remainder's |r| <= ln 2 / 512 (a little more after the binary64
// choice of k), are summed in binary64 and those beyond r^10/10! dropped.
constexpr real inv_factorial[4] = {
    0x1.0000000000000000000000000000p-1Q,
    0x1.5555555555555555555555555555p-3Q,
    0x1.5555555555555555555555555555p-5Q,
    0x1.1111111111111111111111111111p-7Q,
};
constexpr double tail_factorial[5] = {0.001388888888888889, 0.0001984126984126984,
                                      2.48015873015873e-05, 2.7557319223985893e-06,
                                      2.755731922398589e-07};

// From 2^13 on the result may overflow or fall below the normal range (it
// does from about 11356).
constexpr int reach_exponent = 13;

#if VK_INLINE_QUAD_ARITH
// Binary64 near a binary128 value (its fraction cut to 52 bits; 0 below the
// binary64 normal range), and the binary128 value of a binary64 number, by
// their bits, without the library's general conversions.
double to_binary64(real x) {
  const quad_detail::words w = quad_detail::split(x);
  const int e = static_cast<int>((w.hi >> 48) & 0x7fff) - 16383 + 1023;
  if (e <= 0) return 0;
  const std::uint64_t frac = ((w.hi & quad_detail::frac_hi) << 4) | (w.lo >> 60);
  return std::bit_cast<double>((w.hi & quad_detail::sign_bit) |
                               (static_cast<std::uint64_t>(e) << 52) | frac);
}
real from_binary64(double d) {
  if (d == 0) return 0;
  const std::uint64_t b = std::bit_cast<std::uint64_t>(d);
  const std::uint64_t e = ((b >> 52) & 0x7ff) - 1023 + 16383;
  const std::uint64_t frac = b & ((std::uint64_t(1) << 52) - 1);
  return quad_detail::join({(b & quad_detail::sign_bit) | (e << 48) | (frac >> 4), frac << 60});
}
#else
double to_binary64(real x) { return static_cast<double>(x); }
real from_binary64(double d) { return static_cast<real>(d); }
#endif

}  // namespace

real rexp(real x) {
#if VK_INLINE_QUAD_ARITH
  // |x| >= 2^13, infinities and NaN by the exponent field.
  if (static_cast<int>((quad_detail::split(x).hi >> 48) & 0x7fff) >= 16383 + reach_exponent)
    return ::expq(x);
#else
  if (!(vk::fabs(x) < 8192)) return ::expq(x);
#endif
  // k = nearest integer to x * 256 / ln 2 (binary64 suffices to choose it);
  // x = k ln 2 / 256 + r. k times the first part is exact, and so is x
  // less it (the two are within a factor of 2 of each other, or k is 0).
  const double kd = std::nearbyint(to_binary64(x) * steps_per_unit);
  const long long k = static_cast<long long>(kd);
  const real kq = from_binary64(kd);
  const real r = rsub(rsub(x, rmul(kq, ln2_step_hi)), rmul(kq, ln2_step_lo));
  // e^r - 1 = r (1 + r/2 + r^2/6 + ...), the far terms in binary64.
  const double rd = to_binary64(r);
  double tail = tail_factorial[4];
  for (int n = 3; n >= 0; --n) tail = tail * rd + tail_factorial[n];
  real p = from_binary64(tail);
  for (int n = 3; n >= 0; --n) p = radd(rmul(p, r), inv_factorial[n]);
  p = radd(rmul(p, r), VK_R(1.0));
  p = rmul(p, r);
  // 2^(j/256) (1 + p), the small parts first, then times 2^m.
  const int j = static_cast<int>(k & 255);
  const long long m = (k - j) / 256;
  const real* t = exp2_fraction[j];
  const real v = radd(t[0], radd(rmul(t[0], p), t[1]));
#if VK_INLINE_QUAD_ARITH
  // v lies in [0.99, 2.01) and |m| < 2^14: the scaled exponent stays normal.
  quad_detail::words w = quad_detail::split(v);
  w.hi += static_cast<quad_detail::u64>(m) << 48;
  return quad_detail::join(w);
#else
  return ::ldexpq(v, static_cast<int>(m));
#endif
}

}  // namespace vk

#endif
