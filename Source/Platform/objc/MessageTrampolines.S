// Message send trampolines. Each finds the receiver's class, probes the class's method
// cache for the selector and jumps to the implementation with every argument register
// untouched. On a miss every argument register (integer and vector) is saved, the
// runtime looks the method up (_objc_msgLookup, which fills the cache or aborts on an
// unknown selector), the registers are restored and the trampoline jumps.
//
// Cache layout (see RuntimeInternal.h): class->cache at offset 16; cache: mask at 0,
// buckets from 16, 16 bytes each {sel, imp}; an end marker (sel 1) whose imp points at
// the first bucket; an empty bucket (sel 0) ends a probe.

#if defined(__x86_64__)

        .text

// %r10 = class on entry; \sel = selector register. Jumps to the implementation on a
// hit (after \fix), to \miss on a miss. Uses %r10 and %r11 only.
.macro CACHE_PROBE sel, miss, fix
        movq    16(%r10), %r10
        movq    \sel, %r11
        shrq    $4, %r11
        andq    (%r10), %r11
        shlq    $4, %r11
        leaq    16(%r10,%r11), %r11
1:
        movq    (%r11), %r10
        cmpq    \sel, %r10
        jne     2f
        \fix
        jmp     *8(%r11)
2:
        cmpq    $1, %r10
        ja      3f
        testq   %r10, %r10
        je      \miss
        movq    8(%r11), %r11
        jmp     1b
3:
        addq    $16, %r11
        jmp     1b
.endm

.macro FIX_NONE
.endm

.macro FIX_SUPER
        movq    (%rdi), %rdi
.endm

.macro FIX_SUPER_STRET
        movq    (%rsi), %rsi
.endm

.macro SAVE_ARGUMENTS
        pushq   %rbp
        .cfi_adjust_cfa_offset 8
        .cfi_rel_offset %rbp, 0
        movq    %rsp, %rbp
        .cfi_def_cfa_register %rbp
        subq    $192, %rsp
        movdqa  %xmm0, 0(%rsp)
        movdqa  %xmm1, 16(%rsp)
        movdqa  %xmm2, 32(%rsp)
        movdqa  %xmm3, 48(%rsp)
        movdqa  %xmm4, 64(%rsp)
        movdqa  %xmm5, 80(%rsp)
        movdqa  %xmm6, 96(%rsp)
        movdqa  %xmm7, 112(%rsp)
        movq    %rdi, 128(%rsp)
        movq    %rsi, 136(%rsp)
        movq    %rdx, 144(%rsp)
        movq    %rcx, 152(%rsp)
        movq    %r8, 160(%rsp)
        movq    %r9, 168(%rsp)
        movq    %rax, 176(%rsp)
.endm

// The implementation returned by the lookup goes to %r11.
.macro RESTORE_ARGUMENTS
        movq    %rax, %r11
        movdqa  0(%rsp), %xmm0
        movdqa  16(%rsp), %xmm1
        movdqa  32(%rsp), %xmm2
        movdqa  48(%rsp), %xmm3
        movdqa  64(%rsp), %xmm4
        movdqa  80(%rsp), %xmm5
        movdqa  96(%rsp), %xmm6
        movdqa  112(%rsp), %xmm7
        movq    128(%rsp), %rdi
        movq    136(%rsp), %rsi
        movq    144(%rsp), %rdx
        movq    152(%rsp), %rcx
        movq    160(%rsp), %r8
        movq    168(%rsp), %r9
        movq    176(%rsp), %rax
        movq    %rbp, %rsp
        popq    %rbp
        .cfi_def_cfa %rsp, 8
        .cfi_restore %rbp
.endm

.macro RETURN_ZERO
        xorl    %eax, %eax
        xorl    %edx, %edx
        xorps   %xmm0, %xmm0
        xorps   %xmm1, %xmm1
        ret
.endm

.macro BEGIN_FUNCTION name
        .globl  \name
        .type   \name, @function
        .p2align 4
\name:
        .cfi_startproc
.endm

.macro END_FUNCTION name
        .cfi_endproc
        .size   \name, . - \name
.endm

// id objc_msgSend(id self, SEL op, ...)
BEGIN_FUNCTION objc_msgSend
        testq   %rdi, %rdi
        je      .Lsend_nil
        movq    (%rdi), %r10
        CACHE_PROBE %rsi, .Lsend_miss, FIX_NONE
.Lsend_nil:
        RETURN_ZERO
.Lsend_miss:
        SAVE_ARGUMENTS
        movq    (%rdi), %rdx
        call    _objc_msgLookup@PLT
        RESTORE_ARGUMENTS
        jmp     *%r11
END_FUNCTION objc_msgSend

// id objc_msgSendSuper(struct objc_super* super, SEL op, ...)
BEGIN_FUNCTION objc_msgSendSuper
        cmpq    $0, (%rdi)
        je      .Lsuper_nil
        movq    8(%rdi), %r10
        testq   %r10, %r10
        je      .Lsuper_miss
        CACHE_PROBE %rsi, .Lsuper_miss, FIX_SUPER
.Lsuper_nil:
        RETURN_ZERO
.Lsuper_miss:
        SAVE_ARGUMENTS
        movq    8(%rdi), %rdx
        movq    (%rdi), %rdi
        call    _objc_msgLookup@PLT
        RESTORE_ARGUMENTS
        movq    (%rdi), %rdi
        jmp     *%r11
END_FUNCTION objc_msgSendSuper

// void objc_msgSend_stret(void* result, id self, SEL op, ...)
BEGIN_FUNCTION objc_msgSend_stret
        testq   %rsi, %rsi
        je      .Lstret_nil
        movq    (%rsi), %r10
        CACHE_PROBE %rdx, .Lstret_miss, FIX_NONE
.Lstret_nil:
        movq    %rdi, %rax
        ret
.Lstret_miss:
        SAVE_ARGUMENTS
        movq    (%rsi), %rax
        movq    %rsi, %rdi
        movq    %rdx, %rsi
        movq    %rax, %rdx
        call    _objc_msgLookup@PLT
        RESTORE_ARGUMENTS
        jmp     *%r11
END_FUNCTION objc_msgSend_stret

// void objc_msgSendSuper_stret(void* result, struct objc_super* super, SEL op, ...)
BEGIN_FUNCTION objc_msgSendSuper_stret
        cmpq    $0, (%rsi)
        je      .Lsuper_stret_nil
        movq    8(%rsi), %r10
        testq   %r10, %r10
        je      .Lsuper_stret_miss
        CACHE_PROBE %rdx, .Lsuper_stret_miss, FIX_SUPER_STRET
.Lsuper_stret_nil:
        movq    %rdi, %rax
        ret
.Lsuper_stret_miss:
        SAVE_ARGUMENTS
        movq    8(%rsi), %rax
        movq    (%rsi), %rdi
        movq    %rdx, %rsi
        movq    %rax, %rdx
        call    _objc_msgLookup@PLT
        RESTORE_ARGUMENTS
        movq    (%rsi), %rsi
        jmp     *%r11
END_FUNCTION objc_msgSendSuper_stret

        .section .note.GNU-stack,"",@progbits

#elif defined(__aarch64__)

        .text

// x15 = class, x1 = selector on entry. Uses x10-x13 and x17.
.macro CACHE_PROBE miss
        ldr     x10, [x15, #16]
        ldr     x11, [x10]
        and     x11, x11, x1, lsr #4
        add     x12, x10, x11, lsl #4
        add     x12, x12, #16
1:
        ldar    x13, [x12]
        cmp     x13, x1
        b.ne    2f
        ldr     x17, [x12, #8]
        br      x17
2:
        cmp     x13, #1
        b.hi    3f
        cbz     x13, \miss
        ldr     x12, [x12, #8]
        b       1b
3:
        add     x12, x12, #16
        b       1b
.endm

.macro SAVE_ARGUMENTS
        stp     x29, x30, [sp, #-16]!
        .cfi_def_cfa_offset 16
        .cfi_offset x29, -16
        .cfi_offset x30, -8
        mov     x29, sp
        .cfi_def_cfa x29, 16
        sub     sp, sp, #208
        stp     x0, x1, [sp, #0]
        stp     x2, x3, [sp, #16]
        stp     x4, x5, [sp, #32]
        stp     x6, x7, [sp, #48]
        str     x8, [sp, #64]
        stp     q0, q1, [sp, #80]
        stp     q2, q3, [sp, #112]
        stp     q4, q5, [sp, #144]
        stp     q6, q7, [sp, #176]
.endm

// The implementation returned by the lookup goes to x17.
.macro RESTORE_ARGUMENTS
        mov     x17, x0
        ldp     q0, q1, [sp, #80]
        ldp     q2, q3, [sp, #112]
        ldp     q4, q5, [sp, #144]
        ldp     q6, q7, [sp, #176]
        ldp     x0, x1, [sp, #0]
        ldp     x2, x3, [sp, #16]
        ldp     x4, x5, [sp, #32]
        ldp     x6, x7, [sp, #48]
        ldr     x8, [sp, #64]
        mov     sp, x29
        ldp     x29, x30, [sp], #16
        .cfi_def_cfa sp, 0
        .cfi_restore x29
        .cfi_restore x30
.endm

.macro RETURN_ZERO
        mov     x0, #0
        mov     x1, #0
        movi    d0, #0
        movi    d1, #0
        movi    d2, #0
        movi    d3, #0
        ret
.endm

.macro BEGIN_FUNCTION name
        .globl  \name
        .type   \name, %function
        .p2align 4
\name:
        .cfi_startproc
.endm

.macro END_FUNCTION name
        .cfi_endproc
        .size   \name, . - \name
.endm

// id objc_msgSend(id self, SEL op, ...)
BEGIN_FUNCTION objc_msgSend
        cbz     x0, .Lsend_nil
        ldr     x15, [x0]
        CACHE_PROBE .Lsend_miss
.Lsend_nil:
        RETURN_ZERO
.Lsend_miss:
        SAVE_ARGUMENTS
        mov     x2, x15
        bl      _objc_msgLookup
        RESTORE_ARGUMENTS
        br      x17
END_FUNCTION objc_msgSend

// id objc_msgSendSuper(struct objc_super* super, SEL op, ...)
BEGIN_FUNCTION objc_msgSendSuper
        ldr     x15, [x0, #8]
        ldr     x0, [x0]
        cbz     x0, .Lsuper_nil
        cbz     x15, .Lsuper_miss
        CACHE_PROBE .Lsuper_miss
.Lsuper_nil:
        RETURN_ZERO
.Lsuper_miss:
        SAVE_ARGUMENTS
        mov     x2, x15
        bl      _objc_msgLookup
        RESTORE_ARGUMENTS
        br      x17
END_FUNCTION objc_msgSendSuper

        .section .note.GNU-stack,"",%progbits

#else
#error "message trampolines exist for x86_64 and aarch64 only"
#endif
