/*
 * Run-time routines of the generated program: strings, number texts, the float
 * helpers and the mathematical functions that a flowchart's expressions call.
 * Included after internals.c.
 *
 * A string travels as (pointer, len). A source is read up to its first zero or len
 * characters. A destination's len is its number of elements (its size constant): it
 * receives at most len - 1 characters and always a terminating zero. Source and
 * destination may be the same array.
 *
 * Floats are IEEE single precision. The helpers give the same answers as simulation:
 * a division or remainder by zero gives 0, a comparison with a NaN is false, and a
 * float that does not fit a signed 32-bit integer (or a NaN) converts to -2147483648.
 */
#ifndef QV_INCLUDES_C
#define QV_INCLUDES_C

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <math.h>

/* The KT_ types come from the chip's internals.c. */
#ifndef QV_INTERNALS_C
#error "internals.c must be included first"
#endif

/* Every routine is static, so that a program holds only those it calls. */
#define QVI_ROUTINE static __attribute__((unused))

/* The temporary string of an expression: 20 elements, as the rules give its size. */
#define QVI_TMP_SZ 20
static KT_CHAR QVI_TMP_STR[QVI_TMP_SZ] __attribute__((unused));

/* --- Bits of floats ---------------------------------------------------------------- */

typedef union
{
	KT_FLOAT f;
	KT_UINT32 u;
} QVI_FloatBits;

static inline KT_UINT32 QVI_BitsOf(KT_FLOAT f)
{
	QVI_FloatBits b;
	b.f = f;
	return b.u;
}

static inline KT_FLOAT QVI_FloatOf(KT_UINT32 u)
{
	QVI_FloatBits b;
	b.u = u;
	return b.f;
}

static inline KT_UINT8 QVI_IsNaN(KT_FLOAT f)
{
	return (QVI_BitsOf(f) & 0x7FFFFFFFUL) > 0x7F800000UL;
}

/* The float nearest to m * 2^e (plus a little more when sticky is set), halves to
   even; beyond the largest float an infinity, below the smallest a zero. */
QVI_ROUTINE KT_FLOAT QVI_MakeFloat(KT_UINT8 negative, uint64_t m, int16_t e, KT_UINT8 sticky)
{
	KT_UINT32 sign = negative ? 0x80000000UL : 0;
	int16_t biased;
	uint8_t shift;
	uint64_t kept, rest, half;

	if (m == 0)
		return QVI_FloatOf(sign);
	while (!(m & 0x8000000000000000ULL))
	{
		m <<= 1;
		e--;
	}
	/* m * 2^e = 1.f * 2^(e + 63) */
	if (e > 200)
		return QVI_FloatOf(sign | 0x7F800000UL);
	biased = e + 63 + 127;
	if (biased >= 1)
		shift = 40;
	else if (biased > -23)
		shift = (uint8_t)(40 + (1 - biased));
	else if (biased == -23 && (m > 0x8000000000000000ULL || sticky))
		return QVI_FloatOf(sign | 1); /* above half the smallest float */
	else
		return QVI_FloatOf(sign);
	kept = m >> shift;
	rest = m & ((1ULL << shift) - 1);
	half = 1ULL << (shift - 1);
	if (rest > half || (rest == half && (sticky || (kept & 1))))
		kept++;
	if (biased < 1)
		return QVI_FloatOf(sign | (KT_UINT32)kept); /* a carry into bit 23 makes it normal */
	if (kept >> 24)
	{
		kept >>= 1;
		biased++;
	}
	if (biased >= 255)
		return QVI_FloatOf(sign | 0x7F800000UL);
	return QVI_FloatOf(sign | ((KT_UINT32)biased << 23) | ((KT_UINT32)kept & 0x7FFFFFUL));
}

/* A float split into sign, integer mantissa and power of two: f = m * 2^e. False for
   infinities and NaNs. */
QVI_ROUTINE KT_UINT8 QVI_SplitFloat(KT_FLOAT f, KT_UINT8* negative, KT_UINT32* m, int16_t* e)
{
	KT_UINT32 u = QVI_BitsOf(f);
	KT_UINT16 x = (KT_UINT16)((u >> 23) & 0xFF);
	*negative = (u >> 31) != 0;
	if (x == 0xFF)
		return 0;
	*m = u & 0x7FFFFFUL;
	if (x == 0)
		*e = -149;
	else
	{
		*m |= 0x800000UL;
		*e = (int16_t)x - 150;
	}
	return 1;
}

/* num / den rounded to the nearest float (den not 0, below 2^62). */
QVI_ROUTINE KT_FLOAT QVI_RatioToFloat(KT_UINT8 negative, uint64_t num, uint64_t den)
{
	uint64_t q = num / den, r = num % den;
	int16_t e = 0;
	if (num == 0)
		return QVI_FloatOf(negative ? 0x80000000UL : 0);
	while (q < (1ULL << 40))
	{
		/* one more binary digit of the quotient */
		r <<= 1;
		q <<= 1;
		if (r >= den)
		{
			r -= den;
			q |= 1;
		}
		e--;
	}
	return QVI_MakeFloat(negative, q, e, r != 0);
}

/* --- Float helpers --------------------------------------------------------------------- */

QVI_ROUTINE KT_FLOAT flt_add(KT_FLOAT a, KT_FLOAT b)
{
	return a + b;
}

QVI_ROUTINE KT_FLOAT flt_sub(KT_FLOAT a, KT_FLOAT b)
{
	return a - b;
}

QVI_ROUTINE KT_FLOAT flt_mul(KT_FLOAT a, KT_FLOAT b)
{
	return a * b;
}

/* A zero divisor gives 0 (a NaN divisor is not zero). */
QVI_ROUTINE KT_FLOAT flt_div(KT_FLOAT a, KT_FLOAT b)
{
	if (b == 0.0f && !QVI_IsNaN(b))
		return 0.0f;
	return a / b;
}

/* The remainder with the sign of a, as fmod; a zero divisor gives 0. */
QVI_ROUTINE KT_FLOAT flt_rem(KT_FLOAT a, KT_FLOAT b)
{
	if (b == 0.0f && !QVI_IsNaN(b))
		return 0.0f;
	return fmod(a, b);
}

QVI_ROUTINE KT_FLOAT flt_neg(KT_FLOAT a)
{
	return QVI_FloatOf(QVI_BitsOf(a) ^ 0x80000000UL);
}

QVI_ROUTINE KT_UINT8 flt_eq(KT_FLOAT a, KT_FLOAT b)
{
	return !QVI_IsNaN(a) && !QVI_IsNaN(b) && a == b;
}

QVI_ROUTINE KT_UINT8 flt_lt(KT_FLOAT a, KT_FLOAT b)
{
	return !QVI_IsNaN(a) && !QVI_IsNaN(b) && a < b;
}

QVI_ROUTINE KT_UINT8 flt_le(KT_FLOAT a, KT_FLOAT b)
{
	return !QVI_IsNaN(a) && !QVI_IsNaN(b) && a <= b;
}

QVI_ROUTINE KT_UINT8 flt_gt(KT_FLOAT a, KT_FLOAT b)
{
	return flt_lt(b, a);
}

QVI_ROUTINE KT_UINT8 flt_ge(KT_FLOAT a, KT_FLOAT b)
{
	return flt_le(b, a);
}

/* Truncated toward zero; out of the signed 32-bit range, or a NaN, -2147483648. */
QVI_ROUTINE KT_SINT32 flt_toi(KT_FLOAT a)
{
	if (!(a >= -2147483648.0f && a < 2147483648.0f))
		return (KT_SINT32)0x80000000UL;
	return (KT_SINT32)a;
}

/* Any integer (signed or unsigned, up to 32 bits) to the nearest float. */
#define flt_fromi(x) ((KT_FLOAT)(x))

QVI_ROUTINE KT_FLOAT float32_sqrt(KT_FLOAT a)
{
	return sqrt(a);
}

QVI_ROUTINE KT_UINT8 float32_is_nan(KT_FLOAT a)
{
	return QVI_IsNaN(a);
}

/* --- Mathematical functions not in the C library, or answering differently -------- */

/* 1 for an infinity of either sign, else 0. */
static inline KT_UINT8 QVI_IsInf(KT_FLOAT a)
{
	return (QVI_BitsOf(a) & 0x7FFFFFFFUL) == 0x7F800000UL;
}
#undef isinf
#define isinf(x) QVI_IsInf(x)

/* The inverse hyperbolic functions by simulation's formulas, in single precision. */
QVI_ROUTINE double acosh(double x)
{
	return log(sqrt((x - 1) * (x + 1)) + x);
}

QVI_ROUTINE double asinh(double x)
{
	return log(sqrt(x * x + 1) + x);
}

QVI_ROUTINE double atanh(double x)
{
	return log((x + 1) / (1 - x)) * 0.5;
}

/* Simulation draws a magnitude of 15 bits and a sign: -32768 to 32767, as unsigned
   32-bit bits. */
QVI_ROUTINE KT_UINT32 QVI_Random(void)
{
	KT_SINT32 m = rand() & 0x7FFF;
	if (rand() & 1)
		m = m == 0 ? -32768L : -m;
	return (KT_UINT32)m;
}
#define rand() QVI_Random()

/* The factorial of x rounded down; 1 for 0 and below (and for a NaN), an infinity
   from 35 on. Computed exactly, then rounded once. */
QVI_ROUTINE double fact(double x)
{
	double c = floor(x);
	uint64_t m = 1;
	int16_t e = 0;
	KT_UINT8 sticky = 0, n;
	if (c > 34)
		return INFINITY;
	for (n = (c > 0) ? (KT_UINT8)c : 0; n > 1; n--)
	{
		while (m >> 57)
		{
			sticky |= (KT_UINT8)(m & 1);
			m >>= 1;
			e++;
		}
		m *= n;
	}
	return QVI_MakeFloat(0, m, e, sticky);
}

static inline uint64_t QVI_Pow10(KT_UINT8 n)
{
	uint64_t p = 1;
	while (n--)
		p *= 10;
	return p;
}

/* x rounded to y decimal places (y truncated; negative counts round to tens, hundreds...),
   halves away from zero. A value whose scaled form has no fraction left is returned as
   it is. */
QVI_ROUTINE double fround(double x, double y)
{
	KT_SINT32 n = flt_toi(y);
	KT_UINT8 negative, k;
	KT_UINT32 m;
	int16_t e;
	uint64_t p, q, r, d;

	if (!QVI_SplitFloat(x, &negative, &m, &e))
		return x;
	if (m == 0)
		return 0.0;
	if (n >= 0 && n <= 11)
	{
		/* b = m * 10^n * 2^e */
		k = (KT_UINT8)n;
		p = (uint64_t)m * QVI_Pow10(k);
		if (e >= 0)
			return x; /* already an integer: at least 2^23 after scaling */
		if (e <= -63)
			return 0.0;
		q = p >> -e;
		if (q >= (1ULL << 52))
			return x;
		r = q + ((p >> (-e - 1)) & 1);
		if (r == 0)
			return 0.0;
		return QVI_RatioToFloat(negative, r, QVI_Pow10(k));
	}
	if (n < 0 && n >= -18)
	{
		/* b = m * 2^e / 10^k */
		k = (KT_UINT8)(-n);
		d = QVI_Pow10(k);
		if (e >= 0)
		{
			if (e > 38)
				return x;
			p = (uint64_t)m << e;
		}
		else
		{
			p = m;
			while (e < 0)
			{
				if (d >> 61)
					return 0.0; /* below a half */
				d <<= 1;
				e++;
			}
		}
		q = p / d;
		if (q >= (1ULL << 52))
			return x;
		r = q + (2 * (p % d) >= d);
		if (r == 0)
			return 0.0;
		return QVI_RatioToFloat(negative, r * QVI_Pow10(k), 1);
	}
	if (n > 11)
		return x; /* more places than a float above 2^-16 has */
	if (n < -38)
		return 0.0; /* a multiple of 10^39 and more: beyond the floats */
	{
		/* tens of 10^19 to 10^38: in floats */
		double s = pow(10.0, -n), b = x / s;
		b = b > 0 ? trunc(b + 0.5) : trunc(b - 0.5);
		return b == 0 ? 0.0 : b * s;
	}
}

/* --- Strings ------------------------------------------------------------------------- */

/* The program's global strings are volatile, so the routines take volatile pointers. */
typedef const volatile KT_CHAR QVI_CSTR;
typedef volatile KT_CHAR QVI_STR;

/* n characters from src to dst; the two may overlap. */
static inline void QVI_Move(QVI_STR* dst, QVI_CSTR* src, KT_UINT16 n)
{
	KT_UINT16 i;
	if (dst <= src)
		for (i = 0; i < n; i++)
			dst[i] = src[i];
	else
		while (n--)
			dst[n] = src[n];
}

static inline KT_UINT16 QVI_Len(QVI_CSTR* s, KT_UINT16 len)
{
	KT_UINT16 n = 0;
	while (n < len && s[n])
		n++;
	return n;
}

/* Characters a destination of dstlen elements holds beside its terminator. */
static inline KT_UINT16 QVI_Room(KT_UINT16 dstlen)
{
	return dstlen ? dstlen - 1 : 0;
}

/* n characters of src into dst (room permitting), terminated. */
QVI_ROUTINE QVI_STR* QVI_Put(QVI_CSTR* src, KT_UINT16 n, QVI_STR* dst, KT_UINT16 dstlen)
{
	if (!dstlen)
		return dst;
	if (n > QVI_Room(dstlen))
		n = QVI_Room(dstlen);
	QVI_Move(dst, src, n);
	dst[n] = 0;
	return dst;
}

QVI_ROUTINE QVI_STR* QVI_SCOPY(QVI_CSTR* src, KT_UINT16 srclen, QVI_STR* dst, KT_UINT16 dstlen)
{
	return QVI_Put(src, QVI_Len(src, srclen), dst, dstlen);
}

/* src1 followed by src2; either may be dst itself. */
QVI_ROUTINE QVI_STR* QVI_SHEAD(QVI_CSTR* src1, KT_UINT16 len1, QVI_CSTR* src2, KT_UINT16 len2, QVI_STR* dst,
				   KT_UINT16 dstlen)
{
	KT_UINT16 room = QVI_Room(dstlen);
	KT_UINT16 n1 = QVI_Len(src1, len1);
	KT_UINT16 n2 = QVI_Len(src2, len2);
	if (!dstlen)
		return dst;
	if (n1 > room)
		n1 = room;
	if (n2 > room - n1)
		n2 = room - n1;
	QVI_Move(dst + n1, src2, n2); /* the tail first: src2 may be dst */
	QVI_Move(dst, src1, n1);
	dst[n1 + n2] = 0;
	return dst;
}

/* The same join under the name a string parameter's local copy is made with. */
QVI_ROUTINE QVI_STR* QVI_CONCATENATE(QVI_CSTR* src1, KT_UINT16 len1, QVI_CSTR* src2, KT_UINT16 len2, QVI_STR* dst,
					 KT_UINT16 dstlen)
{
	return QVI_SHEAD(src1, len1, src2, len2, dst, dstlen);
}

/* At most count characters from start; negative start and count count as 0. */
QVI_ROUTINE QVI_STR* QVI_Cut(QVI_CSTR* src, KT_UINT16 srclen, KT_SINT32 start, KT_SINT32 count, QVI_STR* dst,
						KT_UINT16 dstlen)
{
	KT_UINT16 n = QVI_Len(src, srclen);
	if (start < 0)
		start = 0;
	if (count < 0)
		count = 0;
	if (start >= n)
		return QVI_Put(src, 0, dst, dstlen);
	if (count > n - start)
		count = n - start;
	return QVI_Put(src + start, (KT_UINT16)count, dst, dstlen);
}

QVI_ROUTINE QVI_STR* QVI_LEFTSTRING(QVI_CSTR* src, KT_UINT16 srclen, KT_SINT32 count, QVI_STR* dst,
								 KT_UINT16 dstlen)
{
	return QVI_Cut(src, srclen, 0, count, dst, dstlen);
}

QVI_ROUTINE QVI_STR* QVI_RIGHTSTRING(QVI_CSTR* src, KT_UINT16 srclen, KT_SINT32 count, QVI_STR* dst,
								  KT_UINT16 dstlen)
{
	KT_UINT16 n = QVI_Len(src, srclen);
	if (count <= 0)
		return QVI_Put(src, 0, dst, dstlen);
	return QVI_Cut(src, srclen, count >= n ? 0 : n - count, count, dst, dstlen);
}

QVI_ROUTINE QVI_STR* QVI_MIDSTRING(QVI_CSTR* src, KT_UINT16 srclen, KT_SINT32 start, KT_SINT32 count, QVI_STR* dst,
					   KT_UINT16 dstlen)
{
	return QVI_Cut(src, srclen, start, count, dst, dstlen);
}

QVI_ROUTINE KT_SINT32 QVI_GETLENGTH(QVI_CSTR* src, KT_UINT16 srclen)
{
	return QVI_Len(src, srclen);
}

/* The character at index, 0 outside the text. */
QVI_ROUTINE KT_CHAR QVI_GETCHAR(QVI_CSTR* src, KT_UINT16 srclen, KT_SINT32 index)
{
	if (index < 0 || index >= QVI_Len(src, srclen))
		return 0;
	return src[index];
}

/* Case of the Latin-1 letters. */
static inline KT_UINT8 QVI_Upper(KT_UINT8 c)
{
	if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
		return c - 32;
	return c;
}

static inline KT_UINT8 QVI_Lower(KT_UINT8 c)
{
	if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
		return c + 32;
	return c;
}

/* src with every character mapped, into dst (room permitting), terminated. */
static inline QVI_STR* QVI_MapChars(QVI_CSTR* src, KT_UINT16 srclen, QVI_STR* dst, KT_UINT16 dstlen,
				    KT_UINT8 (*map)(KT_UINT8))
{
	KT_UINT16 i, n = QVI_Len(src, srclen);
	if (!dstlen)
		return dst;
	if (n > QVI_Room(dstlen))
		n = QVI_Room(dstlen);
	for (i = 0; i < n; i++)
		dst[i] = (KT_CHAR)map((KT_UINT8)src[i]);
	dst[n] = 0;
	return dst;
}

QVI_ROUTINE QVI_STR* QVI_TOUPPER(QVI_CSTR* src, KT_UINT16 srclen, QVI_STR* dst, KT_UINT16 dstlen)
{
	return QVI_MapChars(src, srclen, dst, dstlen, QVI_Upper);
}

QVI_ROUTINE QVI_STR* QVI_TOLOWER(QVI_CSTR* src, KT_UINT16 srclen, QVI_STR* dst, KT_UINT16 dstlen)
{
	return QVI_MapChars(src, srclen, dst, dstlen, QVI_Lower);
}

/* -1, 0 or 1 as s0 sorts before, equal to or after s1 (character codes); a non-zero
   nocase compares the lower-case forms. */
QVI_ROUTINE KT_SINT32 QVI_COMPARE(QVI_CSTR* s0, KT_UINT16 len0, QVI_CSTR* s1, KT_UINT16 len1,
								  KT_UINT32 nocase)
{
	KT_UINT16 n0 = QVI_Len(s0, len0), n1 = QVI_Len(s1, len1), i;
	for (i = 0; i < n0 && i < n1; i++)
	{
		KT_UINT8 a = (KT_UINT8)s0[i], b = (KT_UINT8)s1[i];
		if (nocase)
		{
			a = QVI_Lower(a);
			b = QVI_Lower(b);
		}
		if (a != b)
			return a < b ? -1 : 1;
	}
	if (n0 == n1)
		return 0;
	return n0 < n1 ? -1 : 1;
}

/* Writes the text t (n characters) into dst. */
static inline QVI_STR* QVI_PutText(const char* t, KT_UINT16 n, QVI_STR* dst, KT_UINT16 dstlen)
{
	return QVI_Put(t, n, dst, dstlen);
}

/* n in decimal, "-" in front when negative. */
QVI_ROUTINE QVI_STR* QVI_TOSTRING(KT_SINT32 n, QVI_STR* dst, KT_UINT16 dstlen)
{
	char t[12];
	char* p = t + sizeof t;
	KT_UINT32 v = n < 0 ? 0UL - (KT_UINT32)n : (KT_UINT32)n;
	do
	{
		*--p = (char)('0' + v % 10);
		v /= 10;
	} while (v);
	if (n < 0)
		*--p = '-';
	return QVI_PutText(p, (KT_UINT16)(t + sizeof t - p), dst, dstlen);
}

/* "0x" and n in lower-case hexadecimal: 2 digits below 256, 4 below 65536, else 8. */
QVI_ROUTINE QVI_STR* QVI_NUMBER_TO_HEX(KT_UINT32 n, QVI_STR* dst, KT_UINT16 dstlen)
{
	char t[10];
	KT_UINT8 digits = n < 0x100UL ? 2 : n < 0x10000UL ? 4 : 8, i;
	t[0] = '0';
	t[1] = 'x';
	for (i = 0; i < digits; i++)
		t[2 + i] = "0123456789abcdef"[(n >> (4 * (digits - 1 - i))) & 0xF];
	return QVI_PutText(t, (KT_UINT16)(2 + digits), dst, dstlen);
}

/* f with the given number of digits (at most 9) after the decimal point, from its
   exact value rounded half to even, as "%.*f" writes it; "inf", "nan" with their sign. */
QVI_ROUTINE QVI_STR* QVI_FLOAT_TO_STRING(KT_FLOAT f, KT_UINT8 digits, QVI_STR* dst, KT_UINT16 dstlen)
{
	char t[64];
	KT_UINT8 len, negative, i;
	KT_UINT32 m;
	int16_t e;
	char* p;

	if (digits > 9)
		digits = 9;
	if (!QVI_SplitFloat(f, &negative, &m, &e))
	{
		p = t;
		if (negative)
			*p++ = '-';
		memcpy(p, (QVI_BitsOf(f) & 0x7FFFFFUL) ? "nan" : "inf", 3);
		return QVI_PutText(t, (KT_UINT16)(p + 3 - t), dst, dstlen);
	}
	p = t + sizeof t;
	if (e >= 0)
	{
		/* An integer up to 128 bits: m shifted left by e, in 16-bit limbs. */
		KT_UINT16 limb[9];
		memset(limb, 0, sizeof limb);
		limb[e / 16] = (KT_UINT16)(m << (e % 16));
		limb[e / 16 + 1] = (KT_UINT16)(m >> (16 - e % 16));
		if (e % 16 > 8)
			limb[e / 16 + 2] = (KT_UINT16)(m >> (32 - e % 16));
		for (i = 0; i < digits; i++)
			*--p = '0';
		if (digits)
			*--p = '.';
		for (;;)
		{
			KT_UINT32 rest = 0;
			KT_UINT8 any = 0;
			for (i = 9; i-- > 0;)
			{
				KT_UINT32 cur = (rest << 16) | limb[i];
				limb[i] = (KT_UINT16)(cur / 10);
				rest = cur % 10;
				any |= limb[i] != 0;
			}
			*--p = (char)('0' + rest);
			if (!any)
				break;
		}
	}
	else
	{
		/* q = m * 10^digits / 2^-e, rounded half to even */
		uint64_t scaled = (uint64_t)m * QVI_Pow10(digits), q, rest, half;
		KT_UINT8 k = (KT_UINT8)(-e);
		if (k >= 63)
			q = 0;
		else
		{
			q = scaled >> k;
			rest = scaled & ((1ULL << k) - 1);
			half = 1ULL << (k - 1);
			if (rest > half || (rest == half && (q & 1)))
				q++;
		}
		for (i = 0; i < digits; i++)
		{
			*--p = (char)('0' + q % 10);
			q /= 10;
		}
		if (digits)
			*--p = '.';
		do
		{
			*--p = (char)('0' + q % 10);
			q /= 10;
		} while (q);
	}
	if (negative)
		*--p = '-';
	len = (KT_UINT8)(t + sizeof t - p);
	return QVI_PutText(p, len, dst, dstlen);
}

static inline KT_UINT8 QVI_IsSpace(KT_CHAR c)
{
	return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

/* The decimal number at the start of the text after white space and a sign; 0 when
   there is none, the nearest limit when it does not fit 32 bits. */
QVI_ROUTINE KT_SINT32 QVI_STRING_TO_INT(QVI_CSTR* src, KT_UINT16 srclen)
{
	KT_UINT16 n = QVI_Len(src, srclen), i = 0;
	KT_UINT8 negative = 0;
	KT_UINT32 v = 0, limit;
	while (i < n && QVI_IsSpace(src[i]))
		i++;
	if (i < n && (src[i] == '+' || src[i] == '-'))
		negative = src[i++] == '-';
	limit = negative ? 0x80000000UL : 0x7FFFFFFFUL;
	for (; i < n && src[i] >= '0' && src[i] <= '9'; i++)
	{
		KT_UINT8 d = (KT_UINT8)(src[i] - '0');
		if (v > (limit - d) / 10)
			v = limit;
		else
			v = v * 10 + d;
	}
	return negative ? (KT_SINT32)(0UL - v) : (KT_SINT32)v;
}

QVI_ROUTINE KT_UINT8 QVI_StartsNoCase(QVI_CSTR* s, KT_UINT16 n, const char* word)
{
	KT_UINT16 i;
	for (i = 0; word[i]; i++)
		if (i >= n || QVI_Lower((KT_UINT8)s[i]) != (KT_UINT8)word[i])
			return 0;
	return 1;
}

/* The floating-point number at the start of the text after white space: an optional
   "+", an optional "-", digits with an optional point and exponent, or "inf" or "nan";
   rounded to the nearest float, 0 when there is none. */
QVI_ROUTINE KT_FLOAT QVI_STRING_TO_FLOAT(QVI_CSTR* src, KT_UINT16 srclen)
{
	KT_UINT16 n = QVI_Len(src, srclen), i = 0;
	KT_UINT8 negative = 0, digits = 0, sticky = 0, any = 0;
	uint64_t m = 0;
	int16_t dexp = 0, e = 0, x = 0;

	while (i < n && QVI_IsSpace(src[i]))
		i++;
	if (i < n && src[i] == '+')
		i++;
	if (i < n && src[i] == '-')
	{
		negative = 1;
		i++;
	}
	if (QVI_StartsNoCase(src + i, n - i, "inf"))
		return QVI_FloatOf((negative ? 0x80000000UL : 0) | 0x7F800000UL);
	if (QVI_StartsNoCase(src + i, n - i, "nan"))
		return QVI_FloatOf((negative ? 0x80000000UL : 0) | 0x7FC00000UL);
	for (; i < n && src[i] >= '0' && src[i] <= '9'; i++)
	{
		any = 1;
		if (digits < 19)
		{
			m = m * 10 + (KT_UINT8)(src[i] - '0');
			digits += m != 0;
		}
		else
		{
			sticky |= src[i] != '0';
			dexp++;
		}
	}
	if (i < n && src[i] == '.')
	{
		for (i++; i < n && src[i] >= '0' && src[i] <= '9'; i++)
		{
			any = 1;
			if (digits < 19)
			{
				m = m * 10 + (KT_UINT8)(src[i] - '0');
				digits += m != 0;
				dexp--;
			}
			else
				sticky |= src[i] != '0';
		}
	}
	if (!any)
		return 0.0f;
	if (i < n && (src[i] == 'e' || src[i] == 'E'))
	{
		KT_UINT16 j = i + 1;
		KT_UINT8 eneg = 0;
		if (j < n && (src[j] == '+' || src[j] == '-'))
			eneg = src[j++] == '-';
		if (j < n && src[j] >= '0' && src[j] <= '9')
		{
			for (; j < n && src[j] >= '0' && src[j] <= '9'; j++)
				if (x < 10000)
					x = x * 10 + (src[j] - '0');
			dexp += eneg ? -x : x;
		}
	}
	if (m == 0)
		return QVI_FloatOf(negative ? 0x80000000UL : 0);
	if (dexp > 60)
		return QVI_FloatOf((negative ? 0x80000000UL : 0) | 0x7F800000UL);
	if (dexp < -80)
		return QVI_FloatOf(negative ? 0x80000000UL : 0);
	/* m * 10^dexp kept as a 64-bit mantissa and a power of two, the lost bits sticky */
	while (!(m & 0x8000000000000000ULL))
	{
		m <<= 1;
		e--;
	}
	for (; dexp > 0; dexp--)
	{
		/* m * 10 = m * 5 * 2: five times m needs 3 more bits */
		uint64_t lo = (m & 7) * 5;
		uint64_t hi = (m >> 3) * 5 + (lo >> 3);
		sticky |= (lo & 7) != 0;
		m = hi;
		e += 4;
		while (!(m & 0x8000000000000000ULL))
		{
			m <<= 1;
			e--;
		}
	}
	for (; dexp < 0; dexp++)
	{
		/* m / 10 = (m / 5) / 2, continued into the fraction */
		uint64_t q = m / 5, r = m % 5;
		e--;
		while (!(q & 0x8000000000000000ULL))
		{
			r <<= 1;
			q <<= 1;
			if (r >= 5)
			{
				r -= 5;
				q |= 1;
			}
			e--;
		}
		sticky |= r != 0;
		m = q;
	}
	return QVI_MakeFloat(negative, m, e, sticky);
}

#endif
