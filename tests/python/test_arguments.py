"""Argument forms, call-shape errors and render settings of the module functions.

A call whose arguments are accepted either returns its result or raises the
ValueError of its work; both mean the arguments were accepted.
"""
import pytest

np = pytest.importorskip("numpy")


class BytesSubclass(bytes):
    pass


class StrSubclass(str):
    pass


def accepted(call):
    """Runs `call`; an argument error propagates, anything from the work is fine."""
    try:
        call()
    except ValueError as error:
        # Errors of the work are fine here; argument ValueErrors have fixed texts
        # that the callers below check explicitly.
        assert "expected a string of length 1" not in str(error)
        assert "markdown_style must be one of" not in str(error)


def type_error(call):
    with pytest.raises(TypeError) as failure:
        call()
    return str(failure.value), failure.value


# --- call shape -----------------------------------------------------------

CALL_SHAPE_CASES = [
    (
        lambda qv: qv.detect_format(b"", b""),
        "detect_format() takes 1 positional arguments but 2 were given",
    ),
    (
        lambda qv: qv.extract_ir_json(b"", None, None),
        "extract_ir_json() takes from 1 to 2 positional arguments but 3 were given",
    ),
    (
        lambda qv: qv.markdown_from_bytes(b"", None, 1),
        "markdown_from_bytes() takes from 1 to 2 positional arguments but 3 were given",
    ),
    (
        lambda qv: qv.create_document_from_markdown(),
        "create_document_from_markdown() missing 2 required positional arguments: 'markdown' and 'format'",
    ),
    (
        lambda qv: qv.create_document_from_markdown("x"),
        "create_document_from_markdown() missing 1 required positional argument: 'format'",
    ),
    (
        lambda qv: qv.markdown_from_bytes(),
        "markdown_from_bytes() missing 1 required positional argument: 'content'",
    ),
    (
        lambda qv: qv.extract_ir_json(b"", content=b""),
        "extract_ir_json() got multiple values for argument 'content'",
    ),
    (
        lambda qv: qv.markdown_from_bytes(b"", content=b""),
        "markdown_from_bytes() got multiple values for argument 'content'",
    ),
    (
        lambda qv: qv.detect_format(b"", foo=1),
        "detect_format() got an unexpected keyword argument 'foo'",
    ),
    (
        lambda qv: qv._patch_docx_batch_json([], "{}", worker=1),
        "_patch_docx_batch_json() got an unexpected keyword argument 'worker'",
    ),
    (
        lambda qv: qv.detect_format(),
        "detect_format() missing 1 required positional argument: 'content'",
    ),
]


@pytest.mark.parametrize("call,message", CALL_SHAPE_CASES)
def test_call_shape_errors(qv, call, message):
    text, _ = type_error(lambda: call(qv))
    assert text == message


def test_one_positional_given_says_was(qv):
    text, _ = type_error(lambda: qv.create_document_from_markdown("a", "b", "c"))
    assert text == "create_document_from_markdown() takes 2 positional arguments but 3 were given"


def test_every_parameter_may_be_given_by_keyword(qv):
    accepted(lambda: qv.extract_tables_ir_json(
        content=b"", style_aware_values=True, streaming_rows=False, include_document_properties=True))
    accepted(lambda: qv.markdown_from_bytes_batch(contents=[], format=None, workers=None))


def test_unknown_render_settings_are_ignored(qv):
    accepted(lambda: qv.markdown_from_bytes(b"", foo=1))
    accepted(lambda: qv.markdown_from_bytes_batch([], foo=1))


# --- argument conversions -------------------------------------------------

CAST_CASES = [
    # (call, argument name, given type, expected type)
    (lambda qv: qv.detect_format(bytearray(b"x")), "content", "bytearray", "bytes"),
    (lambda qv: qv.detect_format(memoryview(b"x")), "content", "memoryview", "bytes"),
    (lambda qv: qv.detect_format("text"), "content", "str", "bytes"),
    (lambda qv: qv.extract_ir_json(b"", format=1), "format", "int", "str"),
    (lambda qv: qv._patch_docx_json(b"", b"{}"), "patch_json", "bytes", "str"),
    (lambda qv: qv.create_document_from_markdown(None, "docx"), "markdown", "NoneType", "str"),
    (lambda qv: qv.create_document_from_markdown("x", None), "format", "NoneType", "str"),
    (lambda qv: qv.extract_tables_ir_json(b"", 1), "style_aware_values", "int", "bool"),
    (lambda qv: qv.extract_tables_ir_json(b"", streaming_rows=None), "streaming_rows", "NoneType", "bool"),
    (lambda qv: qv.extract_csv_tables_ir_json(b"", delimiter=None), "delimiter", "NoneType", "str"),
    (lambda qv: qv.extract_csv_tables_ir_json(b"", include_document_properties="yes"),
     "include_document_properties", "str", "bool"),
    (lambda qv: qv._patch_xlsx_batch_json(5, "{}"), "contents", "int", "Sequence"),
    (lambda qv: qv._patch_xlsx_batch_json([5], "{}"), "contents", "int", "Sequence"),
]


@pytest.mark.parametrize("call,name,given,expected", CAST_CASES)
def test_cast_errors_carry_the_argument_prefix(qv, call, name, given, expected):
    text, error = type_error(lambda: call(qv))
    assert text == f"argument '{name}': '{given}' object cannot be cast as '{expected}'"
    assert isinstance(error.__cause__, TypeError)
    assert str(error.__cause__) == f"'{given}' object cannot be cast as '{expected}'"


def test_subclasses_of_bytes_and_str_are_accepted(qv):
    accepted(lambda: qv.extract_ir_json(BytesSubclass(b""), format=StrSubclass("docx")))


def test_lone_surrogate_raises_unicode_encode_error(qv):
    with pytest.raises(UnicodeEncodeError):
        qv.create_document_from_markdown("\ud800", "docx")


def test_numpy_booleans_are_accepted(qv):
    accepted(lambda: qv.extract_tables_ir_json(b"", np.bool_(True), np.bool_(False)))


def test_conversions_run_in_signature_order(qv):
    text, _ = type_error(lambda: qv.extract_tables_ir_json(bytearray(), 1))
    assert text.startswith("argument 'content'")
    text, _ = type_error(lambda: qv.extract_csv_tables_ir_json(b"", "é", 1))
    assert text.startswith("argument 'include_document_properties'")


@pytest.mark.parametrize("delimiter", [",,", ""])
def test_delimiter_must_be_one_character(qv, delimiter):
    with pytest.raises(ValueError) as failure:
        qv.extract_csv_tables_ir_json(b"a,b", delimiter=delimiter)
    assert str(failure.value) == "expected a string of length 1"


def test_delimiter_must_be_single_byte(qv):
    with pytest.raises(ValueError) as failure:
        qv.extract_csv_tables_ir_json(b"a,b", delimiter="é")
    assert str(failure.value) == "delimiter must be a single-byte character"
    accepted(lambda: qv.extract_csv_tables_ir_json(b"a\tb", delimiter="\t"))


def test_workers_negative_overflows(qv):
    with pytest.raises(OverflowError):
        qv._patch_docx_batch_json([], "{}", workers=-1)
    with pytest.raises(OverflowError):
        qv.markdown_from_bytes_batch([], workers=2**64)


def test_workers_float_is_a_type_error(qv):
    text, _ = type_error(lambda: qv._patch_docx_batch_json([], "{}", workers=2.0))
    assert text.startswith("argument 'workers': ")
    assert "integer" in text


def test_workers_accepts_index_objects(qv):
    class Count:
        def __index__(self):
            return 2

    accepted(lambda: qv.markdown_from_bytes_batch([], workers=Count()))


DOCUMENTS_CASES = [
    [b"a", bytearray(b"b"), [1, 2, 3], (4, 5)],
    (b"a",),
    [],
]


@pytest.mark.parametrize("contents", DOCUMENTS_CASES)
def test_documents_forms_are_accepted(qv, contents):
    accepted(lambda: qv._patch_docx_batch_json(contents, "{}", workers=1))


def test_documents_str_is_refused(qv):
    for contents in ("abc", ["abc"]):
        text, _ = type_error(lambda: qv._patch_docx_batch_json(contents, "{}"))
        assert text.startswith("argument 'contents': ")
        assert "str" in text


def test_documents_element_out_of_range_overflows(qv):
    with pytest.raises(OverflowError) as failure:
        qv._patch_docx_batch_json([[1, 256]], "{}")
    assert str(failure.value) == "out of range integral type conversion attempted"
    with pytest.raises(OverflowError):
        qv._patch_docx_batch_json([[-1]], "{}")


def test_documents_element_not_an_integer(qv):
    text, _ = type_error(lambda: qv._patch_docx_batch_json([[1.5]], "{}"))
    assert text.startswith("argument 'contents': ")


# --- render settings ------------------------------------------------------

STYLE_ERROR = "markdown_style must be one of: compact, human"


@pytest.mark.parametrize("style", [" Human ", "LLM-Compact", "llm_compact", "COMPACT", None, "\u00a0human\u2003"])
def test_accepted_styles(qv, style):
    accepted(lambda: qv.markdown_from_bytes(b"", markdown_style=style))


@pytest.mark.parametrize("style", ["", "markdown", "hu man", "ﬁ"])
def test_refused_styles(qv, style):
    with pytest.raises(ValueError) as failure:
        qv.markdown_from_bytes(b"", markdown_style=style)
    assert str(failure.value) == STYLE_ERROR
    with pytest.raises(ValueError) as failure:
        qv.markdown_from_bytes_batch([b"x"], markdown_style=style)
    assert str(failure.value) == STYLE_ERROR


SETTINGS_TYPE_CASES = [
    ({"include_formulas": 1}, "'int' object cannot be cast as 'bool'"),
    ({"include_formulas": True, "markdown_style": 5}, "'int' object cannot be cast as 'str'"),
    # Lookup order: the bool settings come before the style.
    ({"include_document_properties": 1, "markdown_style": "x"}, "'int' object cannot be cast as 'bool'"),
    ({"force_extract": 1}, "'int' object cannot be cast as 'bool'"),
    ({"use_first_row_as_header": None, "include_frontmatter": 2}, "'NoneType' object cannot be cast as 'bool'"),
    ({"include_frontmatter": 2, "include_headers_footers": "no"}, "'str' object cannot be cast as 'bool'"),
]


@pytest.mark.parametrize("settings,message", SETTINGS_TYPE_CASES)
def test_render_setting_type_errors_have_no_prefix(qv, settings, message):
    for call in (lambda: qv.markdown_from_bytes(b"", **settings),
                 lambda: qv.markdown_from_bytes_batch([], **settings)):
        text, _ = type_error(call)
        assert text == message


def test_settings_are_checked_before_the_format(qv):
    with pytest.raises(ValueError) as failure:
        qv.markdown_from_bytes(b"", format="txt", markdown_style="x")
    assert str(failure.value) == STYLE_ERROR


def test_numpy_boolean_setting(qv):
    accepted(lambda: qv.markdown_from_bytes(b"", include_formulas=np.bool_(False)))
