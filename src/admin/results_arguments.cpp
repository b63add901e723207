/*
 * Declares the bulletin and html subcommands on a CLI11 app and binds their options to storage the
 * caller owns. Nothing is filled in here: the values arrive when the app parses, so the options
 * structs and output_path must still exist then. A shared helper turns named choices into enum
 * values, and both commands take the same output option.
 */
#include "admin/results_arguments.hpp"

#include <string>
#include <utility>
#include <vector>

#include "admin/option_checks.hpp"
#include "store/records.hpp"

namespace plebix {
namespace {

void add_output_option(CLI::App& command_app, std::string& output_path) {
    command_app.add_option("-o,--output", output_path, "write a new file beside FILE, renamed over it when whole")
        ->type_name("FILE");
}

// An option that takes one of a few names, each standing for a value; the help lists the
// names and nothing else.
template <class Value>
void add_named_option(CLI::App& command_app, const std::string& option, Value& target,
                      const std::vector<std::pair<std::string, Value>>& names, const std::string& description) {
    std::vector<std::string> accepted;
    for (const auto& [name, value] : names) accepted.push_back(name);
    command_app
        .add_option_function<std::string>(
            option,
            [&target, names](const std::string& given) {
                // Runs at parse time, after add_named_option has returned, so names is captured by
                // copy, while target refers to the caller's own field.
                for (const auto& [name, value] : names) {
                    // For --format text this stores Format::text; a word that matches no name
                    // leaves target as it was.
                    if (name == given) target = value;
                }
            },
            description)
        ->check(one_of(accepted));
}

}  // namespace

CLI::App* add_bulletin_command(CLI::App& app, BulletinOptions& options, std::string& output_path) {
    using Options = BulletinOptions;
    CLI::App* bulletin = app.add_subcommand("bulletin", "Write the results as a screen file for a BBS bulletin");
    add_named_option(*bulletin, "--format", options.format,
                     {{"ansi", Options::Format::ansi}, {"text", Options::Format::text}},
                     "ansi (colour and CP437 blocks, the default) or text");
    add_named_option(*bulletin, "--charset", options.charset,
                     {{"cp437", Options::Charset::cp437}, {"utf-8", Options::Charset::utf8}},
                     "utf-8 for a BBS that shows UTF-8 files; cp437 default");
    bulletin->add_option("--width", options.width, "the callers' screen width in columns (80)")
        ->check(whole_number_in(kMinBulletinWidth, kMaxBulletinWidth, "a width"));
    // The comma splits one argument into several numbers, each checked by itself: 3,1 gives topics
    // 3 then 1, in that order and with repeats kept.
    bulletin->add_option("--topics", options.topics, "only these topics, by the numbers callers see, as 1,3,4")
        ->delimiter(',')
        ->check(whole_number_in(1, kMaxTopics, "topic numbers"));
    add_output_option(*bulletin, output_path);
    return bulletin;
}

CLI::App* add_html_command(CLI::App& app, HtmlOptions& options, std::string& output_path) {
    CLI::App* html = app.add_subcommand("html", "Write the results as one self-contained HTML page");
    html->add_option("--title", options.title, "the page's title (\"Voting results\")");
    add_output_option(*html, output_path);
    return html;
}

}  // namespace plebix
