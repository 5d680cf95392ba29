// The windows' pictures as plain pixels (make_art.py writes the .pixels files), stored in the
// program as they are, to be shown where they lie. Those the main window shows at start come
// first and together, apart from the two that only the other windows show, so that the pages
// the start reads hold nothing else; and none of them is looked up by name.
#if defined(_WIN32)
#    define PICTURES(group) .section .rdata$quorvel_##group, "dr"
#    define SYMBOL(name) .globl name; name:
#else
#    define PICTURES(group) .section .rodata.quorvel_##group, "a", @progbits
#    define SYMBOL(name) .globl name; .hidden name; .type name, @object; name:
#endif
#define PICTURE(name, file) \
    .balign 16; SYMBOL(quorvel_##name##_pixels) .incbin file; SYMBOL(quorvel_##name##_pixels_end)

    PICTURES(start)
    PICTURE(title, "title.pixels")
    PICTURE(logo, "logo.pixels")
    PICTURE(icon16, "quorvel-16.pixels")
    PICTURE(icon32, "quorvel-32.pixels")

    PICTURES(later)
    PICTURE(about, "about.pixels")
    PICTURE(texture, "texture.pixels")

#if !defined(_WIN32)
    // Nothing here is code: the stack stays not executable.
    .section .note.GNU-stack, "", @progbits
#endif
